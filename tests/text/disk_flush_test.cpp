#include "text/atomic_file.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Between the import's end and its flush the user may remove an image or
// put anything under its name: the flush passes over what is not a regular
// file (a named pipe opened to be read would hold it for ever) and leaves
// everything as it found it.
TEST(DiskFlush, PassesOverWhatIsNoLongerARegularFile)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("image.jpg"), "pixels");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    ASSERT_EQ(::symlink("image.jpg", QFile::encodeName(dir.filePath("link.jpg")).constData()), 0);
    const auto path = [&dir](const char* name) { return QFile::encodeName(dir.filePath(name)); };

    startWriteback(path("pipe.jpg"));
    putOnDisk({path("image.jpg"), path("gone.jpg"), path("pipe.jpg"), path("folder.jpg"), path("link.jpg")},
              {QFile::encodeName(dir.path()), path("gone"), path("image.jpg")});

    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"folder.jpg", "image.jpg", "link.jpg", "pipe.jpg"}));
    EXPECT_EQ(readBytes(dir.filePath("image.jpg")), "pixels");
}

// The flush begun beside the closing writes is waited for however they
// end: their error comes out as it was thrown, never lost on the other
// thread, and the folder keeps what they wrote before it.
TEST(DiskFlush, FlushBesideWritesPassesTheirErrorOn)
{
    QTemporaryDir dir;
    flushFolderWhile(dir.path(), [&] { replaceFile(dir.filePath("overview.html"), "page"); });
    EXPECT_EQ(readBytes(dir.filePath("overview.html")), "page");

    const auto failing = [&] {
        flushFolderWhile(dir.path(), [&] {
            replaceFile(dir.filePath("record"), "kept");
            replaceFile(dir.filePath("missing/page.html"), "never");
        });
    };
    EXPECT_THROW(failing(), FileWriteError);
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"overview.html", "record"}));
}
