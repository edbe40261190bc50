/*
 * Scans the typed text once, blanks then digits, and returns it unchanged only when the scan
 * reaches its end in range.
 */
#include "slides/display_time.h"

#include <limits>

QString checkedDisplayTime(const QString& typed)
{
    constexpr qsizetype maxLength = 255;
    constexpr qint64 maxValue = std::numeric_limits<qint32>::max();

    if (typed.size() <= maxLength) {
        qsizetype i = 0;
        while (i < typed.size() && (typed[i] == u' ' || typed[i] == u'\t'))
            ++i;
        const qsizetype firstDigit = i;
        qint64 value = 0;
        // Stops as soon as the value is out of range, so it never overflows.
        while (i < typed.size() && typed[i] >= u'0' && typed[i] <= u'9' && value <= maxValue) {
            value = value * 10 + (typed[i].unicode() - u'0');
            ++i;
        }
        // "5s" stops before the end, a blank text has no digit, and 2147483648 is one above the
        // limit: all three give "5".
        if (i == typed.size() && i > firstDigit && value <= maxValue)
            return typed;
    }
    return QStringLiteral("5");
}
