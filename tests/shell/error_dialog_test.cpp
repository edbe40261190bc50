/*
 * Checks the text of the error dialog, the wrapper that turns exceptions into dialogs, and what
 * each answer does to the program. As some answers end the process, the last test starts this same
 * executable again with a filter for the child test, and passes the answer in the environment. The
 * child answers the real dialog and the parent reads the exit code.
 */
#include "shell/error_dialog.h"
#include "shell/guarded.h"
#include "tests/support/child_run.h"
#include "text/error.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(ErrorDialog, TextEndsTheMessageWithOneFullStopThenTheTwoSentences)
{
    const QString tail = "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
    // The full stop is added where it is missing and not doubled where it is there. An empty
    // message becomes a lone full stop.
    EXPECT_EQ(errorDialogText("Unknown picture extension"), "Unknown picture extension." + tail);
    EXPECT_EQ(errorDialogText("Stream write error."), "Stream write error." + tail);
    EXPECT_EQ(errorDialogText(""), "." + tail);
}

TEST(ErrorDialog, GuardedHandlersReportEveryErrorAndReturn)
{
    QStringList shown;
    // The hook receives the full dialog text; cutting at the first carriage return keeps the
    // message and drops the fixed sentences.
    setErrorDialogHook([&](const QString& text) { shown << text.section('\r', 0, 0); });
    guarded([] { throw Error("Unable to open file \"/x.jpg\""); })();
    guarded([] { throw std::runtime_error("bad thing"); })();
    guarded([] {})();
    // The hook refers to the local list, so it is taken away before that list goes out of scope.
    setErrorDialogHook({});
    EXPECT_EQ(shown, QStringList({"Unable to open file \"/x.jpg\".", "bad thing."}));
}

// The child half of the next test: shows the real dialog, answers it the
// way the parent asks, and tells by its exit code whether it came back.
TEST(ErrorDialogChild, AnswersTheDialog)
{
    const QString answer = qEnvironmentVariable("KELVORA_DIALOG_ANSWER");
    if (answer.isEmpty())
        GTEST_SKIP() << "runs only as the child of EndsTheProgramWithCodeZero";
    QString caption, text;
    // showDefaultError blocks in the dialog's own event loop, so the answer is scheduled
    // beforehand and given from inside that loop. Code 7 tells the parent that no dialog was up.
    QTimer::singleShot(100, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            std::_Exit(7);
        caption = box->windowTitle();
        text = box->text();
        if (answer == "ok")
            box->button(QMessageBox::Ok)->click();
        else if (answer == "cancel")
            box->button(QMessageBox::Cancel)->click();
        else if (answer == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    showDefaultError("Wrong image format");
    EXPECT_EQ(caption, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // The carriage returns of the message text are line feeds by the time the dialog shows it.
    EXPECT_TRUE(text.startsWith("Wrong image format.\n\nPress OK"));
    // Reached when the dialog returned. Code 5 needs the answer "ok" and no failed check;
    // otherwise 6 makes the parent's comparison fail. Leaving at once keeps gtest from setting its
    // own exit code.
    std::_Exit(answer == "ok" && !::testing::Test::HasFailure() ? 5 : 6); // came back from the dialog
}

TEST(ErrorDialog, OkReturnsAndEveryOtherAnswerEndsTheProgramWithCodeZero)
{
    // The codes 5, 6 and 7 are the child's own, so they stay apart from the 0 with which the
    // program ends itself.
    const std::pair<const char*, int> answers[] = {{"ok", 5}, {"cancel", 0}, {"escape", 0}, {"close", 0}};
    for (const auto& [answer, code] : answers) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KELVORA_DIALOG_ANSWER", answer);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        markAsChildRun(environment);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ErrorDialogChild.*"});
        ASSERT_TRUE(child.waitForFinished(30000));
        // Checked apart from the code, because the exit code has no meaning after a crash.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << answer;
        EXPECT_EQ(child.exitCode(), code) << answer;
    }
}
