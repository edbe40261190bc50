#include "slides/image_list.h"

#include <QCollator>
#include <QDir>

#include <algorithm>
#include <vector>

QStringList listImageFolder(const QString& folder, const QLocale& locale)
{
    const QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    const QStringList names = QDir(path).entryList(QDir::Files, QDir::Unsorted);

    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);

    // One sort key per name, so a large folder costs n log n key compares
    // rather than as many full collations.
    struct Entry {
        QCollatorSortKey key;
        const QString* name;
    };
    std::vector<Entry> entries;
    entries.reserve(names.size());
    for (const QString& name : names)
        entries.push_back({collator.sortKey(name), &name});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : QString::compare(*a.name, *b.name, Qt::CaseSensitive) < 0;
    });

    QStringList sorted;
    sorted.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        sorted.append(*entry.name);
    return sorted;
}
