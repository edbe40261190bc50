#include "shell/directory_edit.h"
#include "shell/error_dialog.h"
#include "shell/qt_translations.h"
#include "tests/support/child_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

bool hasQtTranslation(const QString& language)
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" + language + ".qm");
}

// Shows a modal dialog through `show` and hands it to `answer` once the
// event loop has it up; `answer` must close it. Polls, because the dialog
// appears only inside the exec() that `show` enters.
template<typename Dialog>
void answerModal(const std::function<void()>& show, const std::function<void(Dialog*)>& answer)
{
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer.stop();
            answer(dialog);
        }
    });
    timer.start(20);
    show();
}

// Texts as std::string, which a failed check prints readably.
struct ChooserButtons {
    std::string title;
    std::string accept;
    std::string cancel;
};

// Opens the folder edit's own chooser and reads its two buttons.
ChooserButtons folderChooserButtons()
{
    ChooserButtons seen;
    DirectoryEdit edit;
    answerModal<QFileDialog>([&] { edit.findChild<QToolButton*>()->click(); }, [&](QFileDialog* dialog) {
        seen.title = dialog->windowTitle().toStdString();
        const auto* box = dialog->findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                seen.accept = button->text().toStdString();
            else if (box->buttonRole(button) == QDialogButtonBox::RejectRole)
                seen.cancel = button->text().toStdString();
        }
        dialog->reject();
    });
    return seen;
}

// The error dialog's two buttons; OK is pressed, so the process goes on.
std::vector<std::string> errorDialogButtons()
{
    std::vector<std::string> seen;
    answerModal<QMessageBox>([] { showDefaultError("Wrong image format"); }, [&](QMessageBox* box) {
        seen = {box->button(QMessageBox::Ok)->text().toStdString(),
                box->button(QMessageBox::Cancel)->text().toStdString()};
        box->button(QMessageBox::Ok)->click();
    });
    return seen;
}

// Each test installs one language and takes it away again.
class QtTranslationsTest : public ::testing::Test {
protected:
    void install(const char* locale)
    {
        translator = installQtTranslations(*qApp, QLocale(locale));
        ASSERT_NE(translator, nullptr) << locale;
    }
    void uninstall()
    {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    void TearDown() override { uninstall(); }

    QTranslator* translator = nullptr;
};

} // namespace

TEST_F(QtTranslationsTest, TheFolderChooserSpeaksTheLocalesLanguage)
{
    struct Case {
        const char* locale;
        const char* title;
        const char* choose;
        const char* cancel;
    };
    const Case cases[] = {
        {"fr_CH", "Chercher dans le dossier", "&Choisir", "Annuler"},
        {"fr_FR", "Chercher dans le dossier", "&Choisir", "Annuler"},
        {"de_DE", "Verzeichnis suchen", "&Auswählen", "Abbrechen"},
    };
    if (!hasQtTranslation("fr") || !hasQtTranslation("de"))
        GTEST_SKIP() << "no qtbase_fr.qm or qtbase_de.qm (package qt6-translations-l10n)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        install(c.locale);
        const ChooserButtons chooser = folderChooserButtons();
        EXPECT_EQ(chooser.title, c.title);
        EXPECT_EQ(chooser.accept, c.choose);
        EXPECT_EQ(chooser.cancel, c.cancel);
        uninstall();
    }
}

TEST_F(QtTranslationsTest, ALanguageQtDoesNotSpeakLeavesItsDialogsEnglish)
{
    if (hasQtTranslation("is"))
        GTEST_SKIP() << "Qt has an Icelandic translation now";
    EXPECT_EQ(installQtTranslations(*qApp, QLocale("is_IS")), nullptr);
    const ChooserButtons chooser = folderChooserButtons();
    EXPECT_EQ(chooser.accept, "&Choose");
    EXPECT_EQ(chooser.cancel, "Cancel");
}

TEST_F(QtTranslationsTest, TheErrorDialogKeepsTheButtonsItsTextNames)
{
    if (!hasQtTranslation("fr"))
        GTEST_SKIP() << "no qtbase_fr.qm (package qt6-translations-l10n)";
    install("fr_CH");
    EXPECT_EQ(errorDialogButtons(), std::vector<std::string>({"OK", "Cancel"}));
}

// The child half of the next test, on a real X server: the language comes
// from the environment as the program's start-up reads it.
TEST(QtTranslationsOnX, Child)
{
    if (qEnvironmentVariable("KELVORA_TRANSLATIONS_CHILD").isEmpty())
        GTEST_SKIP() << "runs only as the child of FrenchUnderXvfb";
    ASSERT_NE(installQtTranslations(*qApp), nullptr);
    const ChooserButtons chooser = folderChooserButtons();
    EXPECT_EQ(chooser.title, "Chercher dans le dossier");
    EXPECT_EQ(chooser.accept, "&Choisir");
    EXPECT_EQ(chooser.cancel, "Annuler");
    EXPECT_EQ(errorDialogButtons(), std::vector<std::string>({"OK", "Cancel"}));
}

TEST(QtTranslationsOnX, FrenchUnderXvfb)
{
    if (!hasQtTranslation("fr"))
        GTEST_SKIP() << "no qtbase_fr.qm (package qt6-translations-l10n)";
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "no xvfb-run (package xvfb)";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "QT_QPA_PLATFORMTHEME"})
        environment.remove(name); // a bare session: Qt's own dialogs, the language from LANG alone
    environment.insert("LANG", "fr_CH.UTF-8");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("KELVORA_TRANSLATIONS_CHILD", "1");
    markAsChildRun(environment);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun, {"-a", "-s", "-screen 0 1280x1024x24", QCoreApplication::applicationFilePath(),
                          "--gtest_filter=QtTranslationsOnX.Child"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[       OK ] QtTranslationsOnX.Child")) << output.toStdString();
}
