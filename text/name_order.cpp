/*
 * Sorting works on keys: the configured collator turns each name into a sort key once, and the
 * names are then ordered by comparing those keys.
 */
#include "text/name_order.h"

#include <algorithm>
#include <vector>

QCollator nameCollator(const QLocale& locale, bool numbersAsNumbers)
{
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(numbersAsNumbers);
    return collator;
}

QStringList sortedNames(const QStringList& names, const QCollator& collator)
{
    // One sort key per name, so a large folder costs n log n key compares
    // rather than as many full collations.
    struct Entry {
        QCollatorSortKey key;
        // Points into `names`, which outlives the entries, so sorting moves pointers and copies no
        // string.
        const QString* name;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        entries.push_back({collator.sortKey(name), &name});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.key.compare(b.key);
        // "a.jpg" and "A.jpg" tie under a case-insensitive key; comparing code points then puts
        // "A.jpg" first.
        return order != 0 ? order < 0 : QString::compare(*a.name, *b.name, Qt::CaseSensitive) < 0;
    });

    QStringList sorted;
    sorted.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        sorted.append(*entry.name);
    return sorted;
}
