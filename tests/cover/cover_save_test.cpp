#include "cover/cover_save.h"
#include "cover/cover_template.h"
#include "cover/cover_update.h"
#include "text/error.h"

#include "tests/support/files.h"
#include "tests/support/temporary_root.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString saveError(const QString& folder, const QString& text)
{
    try {
        saveCoverPage(folder, text);
    } catch (const Error& error) {
        return error.message();
    }
    return QString();
}

} // namespace

TEST(SaveCoverPage, WritesTheSampleBeforeAnyUpdate)
{
    QTemporaryDir dir;
    saveCoverPage(dir.path(), coverTemplateText());
    EXPECT_EQ(readBytes(dir.filePath("index.html")), readBytes(testData("cover/index.html")));
}

TEST(SaveCoverPage, WritesTheTextAsItStands)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("index.html"), "an older, longer cover page\r\n\r\n\r\n");
    const QString text = updatedCoverText(coverTemplateText(), {QStringLiteral("Titre"), QString(), QString(),
                                                                QString(), 1, 1});
    saveCoverPage(dir.path(), text.chopped(1));

    QByteArray expected = text.toUtf8().replace("\n", "\r\n");
    expected.chop(2);
    EXPECT_EQ(readBytes(dir.filePath("index.html")), expected);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"index.html"});
}

TEST(SaveCoverPage, FailsWhereNoFolderIs)
{
    if (!atTemporaryRoot())
        return;
    QTemporaryDir dir;
    writeBytes(dir.filePath("file"), "x");
    const QStringList rootBefore = folderEntries("/");
    const struct {
        const char* what;
        QString folder;
    } cases[] = {
        {"folder that does not exist", dir.filePath("missing")},
        {"folder under a regular file", dir.filePath("file/show")},
        {"empty folder text", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(saveError(c.folder, coverTemplateText()), "Unable to create file \"" + c.folder + "/index.html\"");
    }
    EXPECT_EQ(folderEntries("/"), rootBefore);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"file"});
}

// Root writes through any file mode, so the save runs as nobody in a child
// process, which reports the error's message through a pipe.
TEST(SaveCoverPage, LeavesAReadOnlyPageAsItWas)
{
    constexpr uid_t nobody = 65534;
    QTemporaryDir dir;
    const QString folder = dir.filePath("show");
    const QString page = folder + "/index.html";
    ASSERT_TRUE(QDir().mkdir(folder));
    writeBytes(page, "old page\r\n");
    ASSERT_TRUE(QFile::setPermissions(page, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ExeGroup | QFile::ExeOther));
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);
        ASSERT_EQ(chown(QFile::encodeName(page).constData(), nobody, nobody), 0);
    }

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(pipeEnds[0]);
        if (asRoot && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(3);
        const QByteArray message = saveError(folder, QStringLiteral("new page\n")).toUtf8();
        _exit(write(pipeEnds[1], message.constData(), message.size()) == message.size() ? 0 : 4);
    }
    close(pipeEnds[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(QString::fromStdString(message), "Unable to create file \"" + page + "\"");
    EXPECT_EQ(readBytes(page), "old page\r\n");
    EXPECT_EQ(folderEntries(folder), QStringList{"index.html"});
}

TEST(CoverReport, NamesTheSavedPage)
{
    EXPECT_EQ(coverReport(QStringLiteral("/home/anne/Chillon")),
              (QStringList{"(*) Le diaporama construit a pour nom \"/home/anne/Chillon/index.html\".", ""}));
}
