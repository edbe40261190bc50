/*
 * Checks which entries of a folder listImageFolder returns and in what order. The tests fill
 * temporary folders and compare the names, with a locale passed in or with the one the process
 * takes from its environment. The latter needs a fresh process for each environment, so that test
 * starts itself again as a child.
 */
#include "slides/image_list.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"
#include "tests/support/temporary_root.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The folder is deleted on return; the result holds bare file names and does not depend on it.
QStringList listingOf(const QStringList& files, const QLocale& locale = QLocale())
{
    QTemporaryDir dir;
    for (const QString& name : files)
        writeBytes(dir.filePath(name), "x");
    return listImageFolder(dir.path(), locale);
}

// By character code, B and D would come before a, and é after f. The expected order mixes the
// cases and puts é between e and f.
const QStringList mixedNames{"f.jpg", "D.jpg", "é.jpg", "c.jpg", "B.jpg", "e.jpg", "a.jpg"};
const QStringList mixedOrder{"a.jpg", "B.jpg", "c.jpg", "D.jpg", "e.jpg", "é.jpg", "f.jpg"};

} // namespace

TEST(ImageList, OrdersByNameWithoutCaseDigitsAsCharacters)
{
    // The order itself is the name order's (tests/text); here, that the list uses it.
    for (const QLocale& locale : {QLocale(QLocale::French, QLocale::Switzerland), QLocale::c()}) {
        EXPECT_EQ(listingOf(mixedNames, locale), mixedOrder);
        // Digits compare one by one, so "10" comes before "2" because 1 is less than 2.
        EXPECT_EQ(listingOf({"b.jpg", "A.jpg", "10.jpg", "2.jpg"}, locale), QStringList({"10.jpg", "2.jpg", "A.jpg", "b.jpg"}));
    }
}

// The order the program gets from the locale its environment names, read
// at start-up: each environment in a child run of this test.
TEST(ImageList, OrdersWithoutCaseInTheLocaleOfTheEnvironment)
{
    // The child does the checks and returns here; going on would make it start children of its
    // own.
    if (inChildRun()) {
        EXPECT_EQ(QLocale().name(), qEnvironmentVariable("KELVORA_EXPECTED_LOCALE"));
        EXPECT_EQ(listingOf(mixedNames), mixedOrder);
        return;
    }
    const struct {
        const char* variable;
        const char* value;
        const char* locale;
    } environments[] = {
        {"LC_ALL", "C", "C"},
        {"LANG", "C.UTF-8", "C"},
        {"LC_ALL", "POSIX", "C"},
        {"LANG", "fr_CH.UTF-8", "fr_CH"}, // Qt reads it with ICU's data, whatever glibc's locales
    };
    for (const auto& e : environments) {
        SCOPED_TRACE(std::string(e.variable) + "=" + e.value);
        QProcessEnvironment environment;
        for (const char* name : {"LC_ALL", "LC_COLLATE", "LC_NUMERIC", "LC_MESSAGES", "LANG", "LANGUAGE"})
            environment.insert(name, QString()); // empty is unset for Qt
        // Set after the loop, which has just emptied the same variable; the other way round the
        // value would be lost.
        environment.insert(e.variable, e.value);
        environment.insert("KELVORA_EXPECTED_LOCALE", e.locale);
        adoptChildOutcome(runTestInChild({}, environment));
    }
}

TEST(ImageList, ListsFilesOnlyAndLeavesHiddenOnesOut)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("01.jpg"), "x");
    writeBytes(dir.filePath(".hidden.jpg"), "x");
    writeBytes(dir.filePath("notes.txt"), "x");
    writeBytes(dir.filePath("readonly.jpg"), "x");
    QFile::setPermissions(dir.filePath("readonly.jpg"), QFile::ReadOwner);
    // A folder with an image's name must stay out, whereas notes.txt stays in: the listing goes by
    // the kind of entry, not by the extension.
    QDir(dir.path()).mkdir("sub.jpg");
    EXPECT_EQ(listImageFolder(dir.path()), QStringList({"01.jpg", "notes.txt", "readonly.jpg"}));
    EXPECT_EQ(listImageFolder(dir.path() + "/"), QStringList({"01.jpg", "notes.txt", "readonly.jpg"}));
}

TEST(ImageList, MissingFolderOrAFileIsEmpty)
{
    EXPECT_TRUE(listImageFolder("/no/such/folder").isEmpty());
    QTemporaryDir dir;
    writeBytes(dir.filePath("file"), "x");
    EXPECT_TRUE(listImageFolder(dir.filePath("file")).isEmpty());
}

TEST(ImageList, EmptyTextIsTheRoot)
{
    if (!atTemporaryRoot({"b.jpg", "A.jpg", ".hidden.jpg"}))
        return;
    // For QDir an empty path means the working directory, so this pins down that the empty text
    // gives the same list as "/".
    EXPECT_EQ(listImageFolder(""), QStringList({"A.jpg", "b.jpg"}));
    EXPECT_EQ(listImageFolder("/"), QStringList({"A.jpg", "b.jpg"}));
}
