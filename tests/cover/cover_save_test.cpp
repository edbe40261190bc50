/*
 * Saves cover pages into temporary folders and compares the bytes on disk, the folder's listing
 * and the error text with what is expected. Successful saves are read back raw, because the text
 * held in memory ends its lines with LF while the file ends them with CRLF. Failed saves are
 * checked both for their message and for what they leave behind: no new file, and an old page
 * unchanged. The read-only case runs its body twice when started as root, once as the parent that
 * prepares the folder and once as an unprivileged child that saves.
 */
#include "cover/cover_save.h"
#include "cover/cover_template.h"
#include "cover/cover_update.h"
#include "text/error.h"

#include "tests/support/child_run.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "tests/support/temporary_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <unistd.h>

namespace {

QString saveError(const QString& folder, const QString& text)
{
    return errorOf([&] { saveCoverPage(folder, text); });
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
    // The old page is there to be replaced whole: bytes of it left after the new text would break
    // the comparison below.
    writeBytes(dir.filePath("index.html"), "an older, longer cover page\r\n\r\n\r\n");
    const QString text = updatedCoverText(coverTemplateText(), {QStringLiteral("Titre"), QString(), QString(),
                                                                QString(), 1, 1});
    // Dropping the final line break shows that the save does not add one back.
    saveCoverPage(dir.path(), text.chopped(1));

    QByteArray expected = text.toUtf8().replace("\n", "\r\n");
    // The one LF chopped from the text has become CR LF here, so two bytes go.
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
    // An empty folder text makes the path "/index.html", so a stray page would land in the file
    // system's root; its listing is compared before and after.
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

// Root writes through any file mode, so as root the save runs as nobody, in
// a child run of this test that gives up root before it saves.
TEST(SaveCoverPage, LeavesAReadOnlyPageAsItWas)
{
    constexpr uid_t nobody = 65534;
    if (inChildRun()) {
        // The order matters: setgroups and setgid need the privileges that setuid gives up, so the
        // user id changes last.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            GTEST_SKIP() << "cannot become uid " << nobody << ": " << std::strerror(errno);
        const QString page = qEnvironmentVariable("KELVORA_PAGE");
        EXPECT_EQ(saveError(QFileInfo(page).path(), QStringLiteral("new page\n")),
                  "Unable to create file \"" + page + "\"");
        // The child stops here; the folder it saved into belongs to the parent, which checks it
        // afterwards.
        return;
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath("show");
    const QString page = folder + "/index.html";
    ASSERT_TRUE(QDir().mkdir(folder));
    writeBytes(page, "old page\r\n");
    ASSERT_TRUE(QFile::setPermissions(page, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (geteuid() == 0) {
        // QTemporaryDir opens its folder to the owner alone; without the execute bits for others,
        // nobody could not reach the page inside.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ExeGroup | QFile::ExeOther));
        // Nobody owns both the folder and the page, so the folder lets it create and rename files,
        // and the refusal has to come from the page's read-only mode.
        for (const QString& path : {folder, page}) {
            if (chown(QFile::encodeName(path).constData(), nobody, nobody) != 0)
                GTEST_SKIP() << "cannot give " << path.toStdString() << " to uid " << nobody << ": "
                             << std::strerror(errno);
        }
        QProcessEnvironment environment;
        environment.insert("KELVORA_PAGE", page);
        adoptChildOutcome(runTestInChild({}, environment));
    } else {
        EXPECT_EQ(saveError(folder, QStringLiteral("new page\n")), "Unable to create file \"" + page + "\"");
    }
    EXPECT_EQ(readBytes(page), "old page\r\n");
    EXPECT_EQ(folderEntries(folder), QStringList{"index.html"});
}

TEST(CoverReport, NamesTheSavedPage)
{
    EXPECT_EQ(coverReport(QStringLiteral("/home/anne/Chillon")),
              (QStringList{"(*) Le diaporama construit a pour nom \"/home/anne/Chillon/index.html\".", ""}));
}
