#include "photos/imported_name.h"
#include "photos/originals.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"

#include <QCollator>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

const QLocale french(QLocale::French, QLocale::Switzerland);

QStringList listingOf(const QStringList& files, const QLocale& locale)
{
    QTemporaryDir dir;
    for (const QString& name : files)
        writeBytes(dir.filePath(name), "x");
    return listOriginals(dir.path(), locale);
}

} // namespace

TEST(Originals, TakesPhotoFilesOnly)
{
    QTemporaryDir dir;
    const QStringList taken{"a.jpg", "b.JPEG", "c.Jpe", "d.jfif", "e.PNG", "f.tif", "g.TIFF", "h.webp", "i.HEIC",
                            "j.heif", "k.tar.jpg"};
    const QStringList left{".hidden.jpg", "notes.txt", "anim.gif", "scan.bmp", "jpg", "photo.", "x.jpg.txt",
                           "raw.dng", "clip.mov"};
    for (const QString& name : taken + left)
        writeBytes(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("folder.jpg");
    EXPECT_EQ(listOriginals(dir.path(), french), taken);
    EXPECT_EQ(listOriginals(dir.path() + "/", french), taken);
    EXPECT_TRUE(listOriginals("", french).isEmpty()); // not the root: no folder chosen
    EXPECT_TRUE(listOriginals(dir.filePath("missing"), french).isEmpty());
}

TEST(Originals, OrdersByNameWithoutCaseAndNumbersAsNumbers)
{
    struct Case {
        QStringList files;
        QStringList expected;
    };
    const Case cases[] = {
        {{"IMG_10.jpg", "IMG_9.jpg", "img_11.jpg", "IMG_100.jpg"}, {"IMG_9.jpg", "IMG_10.jpg", "img_11.jpg", "IMG_100.jpg"}},
        {{"b.jpg", "A.jpg", "Z.png", "é.jpg", "e.jpg", "f.jpg"}, {"A.jpg", "b.jpg", "e.jpg", "é.jpg", "f.jpg", "Z.png"}},
        {{"p2 b.jpg", "p10 a.jpg", "p2 a.jpg"}, {"p2 a.jpg", "p2 b.jpg", "p10 a.jpg"}},
        // Equal under the collation: code point order, whatever the listing order.
        {{"a.jpg", "A.jpg", "b.JPG", "B.jpg"}, {"A.jpg", "a.jpg", "B.jpg", "b.JPG"}},
        {{"IMG_10.jpg", "IMG_010.jpg"}, {"IMG_010.jpg", "IMG_10.jpg"}},
    };
    // The C locale of containers and CI orders as the user's locale does.
    for (const QLocale& locale : {french, QLocale::c()})
        for (const Case& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + ": " + c.files.join(' ').toStdString());
            EXPECT_EQ(listingOf(c.files, locale), c.expected);
        }
}

TEST(ImportedName, NumbersThePositionAndKeepsTheStem)
{
    const struct {
        int index, count;
        QString original, expected;
    } cases[] = {
        {0, 1, "a.JPG", "001-a.jpg"},
        {8, 9, "IMG_9.jpeg", "009-IMG_9.jpg"},
        {9, 10, "IMG.2024.png", "010-IMG.2024.jpg"},
        {99, 100, "Été à Sion.heic", "100-Été à Sion.jpg"},
        {0, 999, "x.tif", "001-x.jpg"},
        {0, 1000, "x.tif", "0001-x.jpg"},
        {999, 1000, "x.webp", "1000-x.jpg"},
        {41, 12345, "y.jfif", "00042-y.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(importedName(c.index, c.count, c.original), c.expected) << c.original.toStdString();
}

TEST(ImportedName, CharacterOrderOfTheNamesIsTheImportOrder)
{
    std::mt19937 random(11);
    for (int count : {9, 10, 99, 100, 1000}) {
        SCOPED_TRACE(count);
        QStringList files;
        for (int n = 1; n <= count; ++n)
            files.append(QStringLiteral("IMG_%1.%2").arg(n).arg(n % 3 == 0 ? "JPG" : "jpg"));
        QStringList expected = files;
        std::shuffle(files.begin(), files.end(), random);
        const QStringList originals = listingOf(files, french);
        ASSERT_EQ(originals, expected);

        QStringList imported;
        for (int i = 0; i < count; ++i)
            imported.append(importedName(i, count, originals[i]));
        QStringList byCodePoint = imported;
        byCodePoint.sort(Qt::CaseSensitive);
        EXPECT_EQ(byCodePoint, imported);
        // As the list of Step 3 sorts them: without case, digits as characters.
        QCollator collator(french);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QStringList byList = imported;
        std::sort(byList.begin(), byList.end(), collator);
        EXPECT_EQ(byList, imported);
    }
}
