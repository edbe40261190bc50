/*
 * Checks which files of a folder are listed as originals and in what order, and the numbered names
 * they are given on import. The listing tests write small files into a temporary folder and
 * compare what listOriginals returns; their content is a single "x", so names and file types
 * decide, not picture data. The naming tests call importedName with a position, a count and a
 * name. The last test joins the two: it lists shuffled files, names them by position and checks
 * that sorting the new names keeps the order.
 */
#include "photos/import_plan.h"
#include "photos/originals.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"

#include <QCollator>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <unistd.h>

namespace {

const QLocale french(QLocale::French, QLocale::Switzerland);

QStringList namesOf(const QList<Original>& originals)
{
    QStringList names;
    for (const Original& original : originals)
        names.append(original.name);
    return names;
}

// Needs a file system that tells upper from lower case, since a list may hold both "a.jpg" and
// "A.jpg".
QStringList listingOf(const QStringList& files, const QLocale& locale)
{
    QTemporaryDir dir;
    for (const QString& name : files)
        writeBytes(dir.filePath(name), "x");
    return namesOf(listOriginals(dir.path(), locale));
}

} // namespace

TEST(Originals, TakesPhotoFilesOnly)
{
    QTemporaryDir dir;
    // Written in the order the listing must give, as it is compared as a whole. In "k.tar.jpg"
    // only the last suffix counts.
    QStringList taken{"a.jpg", "b.JPEG", "c.Jpe", "d.jfif", "e.PNG", "f.tif", "g.TIFF", "h.webp", "i.HEIC",
                            "j.heif", "k.tar.jpg"};
    const QStringList left{".hidden.jpg", "notes.txt", "anim.gif", "scan.bmp", "jpg", "photo.", "x.jpg.txt",
                           "raw.dng", "clip.mov"};
    for (const QString& name : taken + left)
        writeBytes(dir.filePath(name), "x");
    // A folder is left out even when its name ends like a photo's.
    QDir(dir.path()).mkdir("folder.jpg");
    ASSERT_TRUE(QFile::link(dir.filePath("a.jpg"), dir.filePath("l.jpg"))); // a link to a photo is one
    // Its target was never written, so this link leads nowhere and must not be listed.
    ASSERT_TRUE(QFile::link(dir.filePath("gone.jpg"), dir.filePath("m.jpg")));
    // Eleven names come before it, so index 11 puts the link last, after "k.tar.jpg".
    taken.insert(11, "l.jpg");
    EXPECT_EQ(namesOf(listOriginals(dir.path(), french)), taken);
    EXPECT_EQ(namesOf(listOriginals(dir.path() + "/", french)), taken);
    EXPECT_TRUE(listOriginals("", french).isEmpty()); // not the root: no folder chosen
    EXPECT_TRUE(listOriginals(dir.filePath("missing"), french).isEmpty());
}

TEST(Originals, NamesThatAreNotUtf8AreListedUnderAReadableName)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    for (const QByteArray& name : {QByteArray("\xe9t\xe9.jpg"), QByteArray("\xc3\xa9t\xc3\xa9.jpg"), QByteArray("d.jpg")}) {
        writeBytes(dir.filePath("x"), "x");
        // Renamed through the system call with raw bytes, because a lone \xe9 is not valid UTF-8
        // and a QString path might not encode to it. Each turn writes "x" afresh, as the rename
        // took the last one away.
        ASSERT_EQ(::rename((folder + "/x").constData(), (folder + "/" + name).constData()), 0);
    }
    const QList<Original> originals = listOriginals(dir.path(), french);
    ASSERT_EQ(originals.size(), 3);
    EXPECT_EQ(originals[0], (Original{"d.jpg", "d.jpg"}));
    // Latin-1 and UTF-8 spellings of one name: both, in byte order.
    EXPECT_EQ(originals[1], (Original{"\xc3\xa9t\xc3\xa9.jpg", "été.jpg"}));
    // Both names read "été.jpg", so the bytes decide: \xc3 comes before \xe9.
    EXPECT_EQ(originals[2], (Original{"\xe9t\xe9.jpg", "été.jpg"}));
    EXPECT_EQ(readBytes(QFile::decodeName(originalPath(dir.path(), originals[0]))), "x");
}

// "A.jpg" and "a.jpg" differ only in case, and the capital comes first; "img_11.jpg" follows
// "IMG_10.jpg" by its number, whatever its case.
TEST(Originals, OrdersByNameWithoutCaseAndNumbersAsNumbers)
{
    // The order itself is the name order's (tests/text); here, that the originals use it.
    for (const QLocale& locale : {french, QLocale::c()})
        EXPECT_EQ(listingOf({"IMG_10.jpg", "IMG_9.jpg", "img_11.jpg", "B.jpg", "a.jpg", "A.jpg"}, locale),
                  QStringList({"A.jpg", "a.jpg", "B.jpg", "IMG_9.jpg", "IMG_10.jpg", "img_11.jpg"}));
}

// The index counts from 0 and the name from 1. The number has as many digits as the count, but at
// least three: 999 photos give "001", 1000 give "0001".
TEST(ImportedName, NumbersThePositionAndKeepsTheStem)
{
    const struct {
        int index, count;
        QString original, expected;
    } cases[] = {
        {0, 1, "a.JPG", "001-a.jpg"},
        {0, 1, "noextension", "001-noextension.jpg"},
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

TEST(ImportedName, AStemTooLongForTheFileSystemIsCutBetweenCharacters)
{
    // "001-" and ".jpg" take 8 bytes, so a limit of 12 leaves 4 for the stem and "abcdef" becomes
    // "abcd". With 15, 7 are left: one emoji of 4 bytes fits, two do not.
    const struct {
        QString original;
        int maxBytes;
        QString expected;
    } cases[] = {
        {"abcdef.jpg", 12, "001-abcd.jpg"},
        {"abcd.jpg", 12, "001-abcd.jpg"},
        {"ééé.png", 13, "001-éé.jpg"},        // 4 + 4 + 4: the third "é" would need 2 more
        {"ééé.png", 12, "001-éé.jpg"},
        {"ae\u0301e.png", 11, "001-a.jpg"},  // "e" and its accent stay together
        {"ae\u0301e.png", 15, "001-ae\u0301e.jpg"},
        {"😀😀.heic", 15, "001-😀.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original.toStdString());
        EXPECT_EQ(importedName(0, 1, c.original, c.maxBytes), c.expected);
        // The limit is in UTF-8 bytes, not in QString's units: "é" is one unit but two bytes.
        EXPECT_LE(importedName(0, 1, c.original, c.maxBytes).toUtf8().size(), c.maxBytes);
    }
}

TEST(ImportedName, CharacterOrderOfTheNamesIsTheImportOrder)
{
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 random(11);
    // The counts lie on both sides of where a number gains a digit; at 1000 the prefix itself
    // grows to four.
    for (int count : {9, 10, 99, 100, 1000}) {
        SCOPED_TRACE(count);
        QStringList files;
        for (int n = 1; n <= count; ++n)
            files.append(QStringLiteral("IMG_%1.%2").arg(n).arg(n % 3 == 0 ? "JPG" : "jpg"));
        QStringList expected = files;
        std::shuffle(files.begin(), files.end(), random);
        const QStringList originals = listingOf(files, french);
        // Must stop here on a difference, since the loop below indexes the list up to count.
        ASSERT_EQ(originals, expected);

        QStringList imported;
        for (int i = 0; i < count; ++i)
            imported.append(importedName(i, count, originals[i]));
        QStringList byCodePoint = imported;
        // The leading zeros make this hold: without them "10-" would sort before "9-".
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
