#include "slides/image_list.h"

#include <QCollator>
#include <QDir>

#include <algorithm>
#include <vector>

namespace {

// Qt gives the C and POSIX locales no collation: it compares code points
// there, so "B" comes before "a" whatever the case setting. Their lists
// follow the root collation instead, which is English's: English tailors
// none of it.
QLocale collationLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

} // namespace

QStringList listImageFolder(const QString& folder, const QLocale& locale)
{
    const QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    const QStringList names = QDir(path).entryList(QDir::Files, QDir::Unsorted);

    QCollator collator(collationLocale(locale));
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
