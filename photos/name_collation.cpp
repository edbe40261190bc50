/*
 * Builds a collator that ignores case and compares digits by value, US English replacing the C
 * locale.
 */
#include "photos/name_collation.h"

QCollator photoNameCollator(const QLocale& locale)
{
    const bool plain = locale.language() == QLocale::C;
    QCollator collator(plain ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}
