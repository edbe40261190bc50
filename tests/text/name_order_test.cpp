#include "tests/support/qt_printers.h"
#include "text/name_order.h"

#include <gtest/gtest.h>

// How names are ordered for the user, with digits as characters (the image
// list) and as numbers (the originals of the import).
TEST(NameOrder, WithoutCaseAccentsAfterTheirLetterEqualNamesByCodePoint)
{
    const struct {
        bool numbersAsNumbers;
        QStringList names;
        QStringList expected;
    } cases[] = {
        {false, {"f.jpg", "D.jpg", "é.jpg", "c.jpg", "B.jpg", "e.jpg", "a.jpg"},
         {"a.jpg", "B.jpg", "c.jpg", "D.jpg", "e.jpg", "é.jpg", "f.jpg"}},
        {false, {"b.jpg", "A.jpg", "10.jpg", "2.jpg"}, {"10.jpg", "2.jpg", "A.jpg", "b.jpg"}},
        {false, {"f.jpg", "é.jpg", "e.jpg", "Z.jpg", "zz.jpg"}, {"e.jpg", "é.jpg", "f.jpg", "Z.jpg", "zz.jpg"}},
        {false, {"Été 2.jpg", "ete 1.jpg", "Etude.jpg"}, {"ete 1.jpg", "Été 2.jpg", "Etude.jpg"}},
        // Names equal but for case come in code point order, whatever the listing order.
        {false, {"a.jpg", "A.jpg", "B.JPG", "b.jpg"}, {"A.jpg", "a.jpg", "B.JPG", "b.jpg"}},
        {true, {"IMG_10.jpg", "IMG_9.jpg", "img_11.jpg", "IMG_100.jpg"},
         {"IMG_9.jpg", "IMG_10.jpg", "img_11.jpg", "IMG_100.jpg"}},
        {true, {"b.jpg", "A.jpg", "Z.png", "é.jpg", "e.jpg", "f.jpg"}, {"A.jpg", "b.jpg", "e.jpg", "é.jpg", "f.jpg", "Z.png"}},
        {true, {"p2 b.jpg", "p10 a.jpg", "p2 a.jpg"}, {"p2 a.jpg", "p2 b.jpg", "p10 a.jpg"}},
        {true, {"a.jpg", "A.jpg", "b.JPG", "B.jpg"}, {"A.jpg", "a.jpg", "B.jpg", "b.JPG"}},
        {true, {"IMG_10.jpg", "IMG_010.jpg"}, {"IMG_010.jpg", "IMG_10.jpg"}},
    };
    // The C locale of containers and CI orders as the user's locale does.
    for (const QLocale& locale : {QLocale(QLocale::French, QLocale::Switzerland), QLocale::c()})
        for (const auto& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + ": " + c.names.join(' ').toStdString());
            EXPECT_EQ(sortedNames(c.names, nameCollator(locale, c.numbersAsNumbers)), c.expected);
        }
}
