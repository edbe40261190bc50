#include "slides/image_list.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList listingOf(const QStringList& files, const QLocale& locale = QLocale(QLocale::French, QLocale::Switzerland))
{
    QTemporaryDir dir;
    for (const QString& name : files)
        writeBytes(dir.filePath(name), "x");
    return listImageFolder(dir.path(), locale);
}

} // namespace

TEST(ImageList, OrdersByNameWithoutCaseDigitsAsCharacters)
{
    struct Case {
        QStringList files;
        QStringList expected;
    };
    const Case cases[] = {
        {{"b.jpg", "A.jpg", "10.jpg", "2.jpg"}, {"10.jpg", "2.jpg", "A.jpg", "b.jpg"}},
        {{"f.jpg", "é.jpg", "e.jpg", "Z.jpg", "zz.jpg"}, {"e.jpg", "é.jpg", "f.jpg", "Z.jpg", "zz.jpg"}},
        {{"Été 2.jpg", "ete 1.jpg", "Etude.jpg"}, {"ete 1.jpg", "Été 2.jpg", "Etude.jpg"}},
        // Names equal but for case come in code point order, whatever the listing order.
        {{"a.jpg", "A.jpg", "B.JPG", "b.jpg"}, {"A.jpg", "a.jpg", "B.JPG", "b.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listingOf(c.files), c.expected) << c.files.join(' ').toStdString();
}

TEST(ImageList, ListsFilesOnlyAndLeavesHiddenOnesOut)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("01.jpg"), "x");
    writeBytes(dir.filePath(".hidden.jpg"), "x");
    writeBytes(dir.filePath("notes.txt"), "x");
    writeBytes(dir.filePath("readonly.jpg"), "x");
    QFile::setPermissions(dir.filePath("readonly.jpg"), QFile::ReadOwner);
    QDir(dir.path()).mkdir("sub.jpg");
    EXPECT_EQ(listImageFolder(dir.path()), QStringList({"01.jpg", "notes.txt", "readonly.jpg"}));
    EXPECT_EQ(listImageFolder(dir.path() + "/"), QStringList({"01.jpg", "notes.txt", "readonly.jpg"}));
}

TEST(ImageList, MissingFolderIsEmptyAndEmptyTextIsTheRoot)
{
    EXPECT_TRUE(listImageFolder("/no/such/folder").isEmpty());
    QTemporaryDir dir;
    writeBytes(dir.filePath("file"), "x");
    EXPECT_TRUE(listImageFolder(dir.filePath("file")).isEmpty());
    EXPECT_EQ(listImageFolder(""), listImageFolder("/"));
}
