// "Créer le fichier ZIP" over a file of that name: the ZIP the program wrote
// is replaced at once, any other file only once the user said so.
#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "record/slideshow_record.h"
#include "shell/directory_edit.h"
#include "shell/memo.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

// Compared letter for letter with what the window asks, so a change of wording there has to be
// made here too.
const QString question = "Le fichier \"Chillon.zip\" existe déjà et n'a pas été créé par Kelvora. Le remplacer ?";

} // namespace

class ZipQuestionTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        originals = home.filePath("DCIM");
        ASSERT_TRUE(QDir().mkpath(originals));
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg"})
            writeBytes(originals + "/" + name, QByteArray("photo ") + name);
        form->DirectoryEdit2->setText(originals);
        form->EdFilenameZip->setText("Chillon.zip");
    }

    // Presses "Créer le fichier ZIP", answers the question it asks, if any,
    // and waits for the ZIP.
    std::optional<QStringList> zipAnswering(bool yes)
    {
        // No value means that no question came up, which the cases tell apart from a question
        // answered with no.
        const std::optional<QStringList> seen = clickAnswering(form->ButtonCreerZip, yes);
        waitForJob(*form);
        return seen;
    }

    QString originals;
};

TEST_F(ZipQuestionTest, AsksBeforeReplacingAFileTheProgramDidNotWrite)
{
    const std::optional<QStringList> asked = QStringList{question, "Oui", "Non", "Non"};
    struct Case {
        const char* name;
        std::function<void(const QString& zip)> before; // what holds the name once the slideshow has a record
        bool yes;                                      // the answer, if asked
        std::optional<QStringList> question;
        bool replaced;
    };
    const auto theUsers = [](const QString& zip) { writeBytes(zip, "the user's own"); };
    // Pressed with "no" as the answer, so a question wrongly asked would show up here. A failed
    // assertion leaves only this lambda, not the test.
    const auto zippedByKelvora = [this](const QString&) { ASSERT_EQ(zipAnswering(false), std::nullopt); };
    const Case cases[] = {
        {"a file of the user's, kept", theUsers, false, asked, false},
        {"a file of the user's, replaced as the user said", theUsers, true, asked, true},
        {"the ZIP the program wrote", zippedByKelvora, false, std::nullopt, true},
        {"the ZIP the program wrote, which the user then replaced by a file of theirs",
         [&](const QString& zip) {
             // The order matters: the record first learns of the program's ZIP, then the file
             // changes under the same name. The question expected here shows that a name in the
             // record is not enough.
             zippedByKelvora(zip);
             theUsers(zip);
         },
         false, asked, false},
        {"the ZIP the program wrote in a slideshow that had no record yet",
         [&](const QString& zip) {
             // Without a record, making the ZIP has to create one itself, or the next press would
             // ask about the program's own file.
             QFile::remove(recordPath(QFileInfo(zip).path()));
             zippedByKelvora(zip);
         },
         false, std::nullopt, true},
    };
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, show1, show2 and so on, keeps the record of one case from deciding
        // the next.
        const QString dir = home.filePath(QStringLiteral("show%1").arg(++count)), zip = dir + "/Chillon.zip";
        form->DirectoryEdit1->setText(dir);
        ASSERT_TRUE(QDir().mkpath(dir));
        writeRecord(dir, SlideshowRecord{}); // as an import leaves it
        c.before(zip);
        // The state is taken after the case's preparation and before the press under test, so that
        // a refusal can be checked against it.
        const QByteArray bytes = readBytes(zip);
        const FileStamp stamp = linkStampOf(QFile::encodeName(zip));
        const QMap<QString, FileStamp> archives = readRecord(dir).archives;
        // A marker: a refusal must leave this one line alone, while a new ZIP puts its three lines
        // in its place.
        form->MemoEtape4->setPlainText("report");

        EXPECT_EQ(zipAnswering(c.yes), c.question);
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(folderEntries(dir), QStringList({".kelvora.json", "Chillon.zip"}));
        if (c.replaced) {
            // The bytes could not prove a rewrite, as packing the same two photos again may give
            // the same archive. The stamp tells whether the file itself is another one.
            EXPECT_FALSE(stamp.isSameFile(linkStampOf(QFile::encodeName(zip)))) << "not written again";
            // These four bytes open the first entry of a ZIP archive, so the user's plain text
            // cannot pass for one.
            EXPECT_TRUE(readBytes(zip).startsWith("PK\x03\x04"));
            EXPECT_EQ(memoLines(form->MemoEtape4).size(), 3) << "the new ZIP is not reported";
            // A second press shows that the record took in the new file, also where it replaced
            // one of the user's.
            EXPECT_EQ(zipAnswering(false), std::nullopt) << "the ZIP just written is not known as the program's";
        } else {
            EXPECT_EQ(readBytes(zip), bytes);
            EXPECT_TRUE(stamp.isSameFile(linkStampOf(QFile::encodeName(zip))));
            EXPECT_EQ(memoLines(form->MemoEtape4), QStringList{"report"});
            // A refusal leaves the record as it was too, including the entry for a program's ZIP
            // that the user has since overwritten.
            EXPECT_EQ(readRecord(dir).archives, archives);
        }
    }
}
