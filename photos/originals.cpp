#include "photos/originals.h"

#include "photos/name_collation.h"

#include <QDir>

#include <algorithm>
#include <vector>

bool isPhotoName(const QString& name)
{
    static const QStringList extensions{"jpg", "jpeg", "jpe", "jfif", "png", "tif", "tiff", "webp", "heic", "heif"};
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(name.sliced(dot + 1), Qt::CaseInsensitive);
}

QStringList listOriginals(const QString& folder, const QLocale& locale)
{
    if (folder.isEmpty())
        return {};
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    names.removeIf([](const QString& name) { return !isPhotoName(name); });

    // One sort key per name: n log n key compares rather than as many collations.
    const QCollator collator = photoNameCollator(locale);
    struct Entry {
        QCollatorSortKey key;
        const QString* name;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(names.size()));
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
