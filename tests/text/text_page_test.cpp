/*
 * Checks the writing of pages, the splitting of text into lines and the joining of paths, by
 * writing real files in temporary folders and comparing their bytes, their permissions, the
 * folder's entries and the text of errors. The two tests that need a process set up beforehand,
 * with a tiny disk or another umask, pass through their body twice. The first pass starts the test
 * again in a child and takes over its outcome; the second, where inChildRun() is true, makes the
 * checks.
 */
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/lines.h"
#include "text/path.h"
#include "text/text_page.h"
#include "tests/support/child_run.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(TextPage, WritesUtf8LinesEachEndedByCrLfWithoutByteOrderMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    writeTextPage(path, {"Château", "", "<a href=\"x\">"});
    EXPECT_EQ(readBytes(path), QByteArray("Ch\xc3\xa2teau\r\n\r\n<a href=\"x\">\r\n"));
    // No lines give an empty file, not a lone CR LF; the shorter page also shows that nothing of
    // the longer one before it remains.
    writeTextPage(path, {});
    EXPECT_EQ(readBytes(path), QByteArray());
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"page.html"});
}

TEST(TextPage, BoxTextKeepsAMissingFinalBreakMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("index.html");
    writeTextFile(path, "a\nb\n");
    EXPECT_EQ(readBytes(path), "a\r\nb\r\n");
    writeTextFile(path, "a\n\u00a0b");
    // The literal is split because a hex escape takes every hex digit after it: "\xa0b" would be
    // read as one escape.
    EXPECT_EQ(readBytes(path), "a\r\n\xc2\xa0" "b");
}

TEST(TextPage, FailuresNameThePathAndLeaveNothingBehind)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("file"), "a regular file");
    // One path lies in a folder that does not exist, the other under a regular file used as if it
    // were a folder.
    const QString missing = dir.filePath("missing/page.html");
    const QString underFile = dir.filePath("file/page.html");
    for (const QString& path : {missing, underFile})
        EXPECT_EQ(errorOf([&] { writeTextPage(path, {"x"}); }), "Unable to create file \"" + path + "\"");
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"file"});
}

// A page too large for a 16 KiB file system fails and leaves the previous
// page as it was. The file system is mounted in a mount namespace of a child
// run of this test, as root or, where the system allows it, as root of a
// user namespace of its own.
TEST(TextPage, FailedWriteKeepsTheOldFile)
{
    if (!inChildRun()) {
        // The folder is the mount point, so it has to outlive the child run, which the parent's
        // block ensures.
        QTemporaryDir dir;
        QProcessEnvironment environment;
        environment.insert("KELVORA_FULL_DISK", dir.path());
        QStringList launcher{"unshare", "--mount"};
        // Mounting needs root's rights; another user gets them only inside a user namespace, which
        // this option makes.
        if (geteuid() != 0)
            launcher << "--map-root-user";
        // The words that follow the script reach it as $0 and $@, so exec runs them in place of
        // the shell, and only if the mount succeeded. The folder comes through the environment,
        // which spares quoting its path inside the script.
        launcher << "sh" << "-c" << "mount -t tmpfs -o size=16k tmpfs \"$KELVORA_FULL_DISK\" && exec \"$0\" \"$@\"";
        adoptChildOutcome(runTestInChild(launcher, environment));
        return;
    }
    const QString path = qEnvironmentVariable("KELVORA_FULL_DISK") + "/page.html";
    writeTextPage(path, {"old"});
    // 1000 lines of 100 characters, each with its CR LF, are 102,000 bytes, against the 16,384 the
    // file system holds.
    EXPECT_EQ(errorOf([&] { writeTextPage(path, QStringList(1000, QString(100, u'x'))); }), "Stream write error")
        << "a 100 KB page fitted in 16 KiB, or failed otherwise";
    EXPECT_EQ(readBytes(path), "old\r\n");
    EXPECT_EQ(folderEntries(QFileInfo(path).path()), QStringList{"page.html"});
}

TEST(Lines, FinalBreakEndsTheLastLine)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // An empty text has no line, while a lone break is one empty line; "a" and "a\n" give the same
    // list, so the list alone cannot tell whether the final break was there.
    const Case cases[] = {
        {"", {}}, {"\n", {""}}, {"a", {"a"}}, {"a\n", {"a"}}, {"a\nb", {"a", "b"}}, {"a\n\n", {"a", ""}},
    };
    for (const Case& c : cases) {
        // replace() changes the string it is called on, so it works on a copy; the breaks then
        // show as \n in the trace.
        SCOPED_TRACE(QString(c.text).replace("\n", "\\n").toStdString());
        EXPECT_EQ(linesOf(c.text), c.lines);
    }
    EXPECT_EQ(textOf({"a", ""}), "a\n\n");
}

TEST(Paths, SlideshowFilesNeverGoToTheRoot)
{
    EXPECT_EQ(joinPath("/d", "x"), "/d/x");
    // joinPath() puts in its slash whatever the folder ends with; childPath() adds one only where
    // it is needed, and with an empty folder leaves the name relative.
    EXPECT_EQ(joinPath("/d/", "x"), "/d//x");
    EXPECT_EQ(childPath("/d", "x"), "/d/x");
    EXPECT_EQ(childPath("/d/", "x"), "/d/x");
    EXPECT_EQ(childPath("", "x"), "x");
    EXPECT_EQ(slideshowFilePath("/d", "0-auto.html"), "/d/0-auto.html");
    EXPECT_EQ(errorOf([&] { slideshowFilePath("", "0-auto.html"); }), "Unable to create file \"/0-auto.html\"");
}

TEST(TextPage, ReplacingKeepsPermissionsAndLinks)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("page.html");
    writeTextPage(page, {"new"});
    // umask() returns the old mask only while setting a new one, so it is put back at once, before
    // another file is created.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(page).constData(), &st), 0);
    // Under a umask of 022, for example, the new page has mode 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    // A mode that differs from a new file's under the usual umask of 022 shows whether rewriting
    // keeps the old one.
    chmod(QFile::encodeName(page).constData(), 0640);
    writeTextPage(page, {"again"});
    ASSERT_EQ(stat(QFile::encodeName(page).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const QString link = dir.filePath("link.html");
    ASSERT_TRUE(QFile::link(page, link));
    writeTextPage(link, {"through the link"});
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(page), "through the link\r\n");
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"link.html", "page.html"}));

    // Told to, the link itself is replaced and what it named is left alone;
    // a dangling link too, and a name that is a folder is refused.
    replaceFile(link, "instead of the link", Links::Replace);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(link), "instead of the link");
    EXPECT_EQ(readBytes(page), "through the link\r\n");
    const QString dangling = dir.filePath("dangling.jpg");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dangling));
    replaceFile(dangling, "written", Links::Replace);
    EXPECT_EQ(readBytes(dangling), "written");
    // The write must not go through the dangling link and create the file it names.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
    QDir(dir.path()).mkdir("folder.jpg");
    EXPECT_EQ(errorOf([&] { replaceFile(dir.filePath("folder.jpg"), "x", Links::Replace); }),
              "Unable to create file \"" + dir.filePath("folder.jpg") + "\"");
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"dangling.jpg", "folder.jpg", "link.html", "page.html"}));
}

// New files take the umask the program started with, read before any thread
// could be creating files: a child run started under umask 027 sets another
// one before its first page.
TEST(TextPage, NewFilesTakeTheUmaskTheProgramStartedWith)
{
    if (!inChildRun()) {
        adoptChildOutcome(runTestInChild({"sh", "-c", "umask 027 && exec \"$0\" \"$@\""}));
        return;
    }
    QTemporaryDir dir;
    const QString page = dir.filePath("page.html");
    // A mask read only now would give the page 0666; the one from the start, 027, gives 0666 &
    // ~027 = 0640.
    umask(0);
    writeTextPage(page, {"new"});
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(page).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
