/*
 * Runs node scripts that drive Chromium and turns their exit codes into Google Test results.
 * runPlayScript() does not look for the programs itself, so browserMissing() has to be asked first
 * where they may be absent.
 */
#include "tests/support/browser_play.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

const QString chromium = QStringLiteral("/usr/bin/chromium");

// A play script's exit code when the browser went away before the checks ended.
constexpr int browserLostCode = 3;

} // namespace

QString browserMissing()
{
    if (QStandardPaths::findExecutable("node").isEmpty())
        return QStringLiteral("node is not installed");
    if (!QFileInfo(chromium).isExecutable())
        return chromium + QStringLiteral(" is not installed");
    return {};
}

void runPlayScript(const QString& script, const QString& expectationsFile, const QString& tempFolder)
{
    QString lost;
    // Only exit code 3 leads to a second round: 3 then 0 passes, 3 then 1 fails with the second
    // output alone, 3 then 3 fails with both.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QProcess node;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", tempFolder);
        node.setProcessEnvironment(environment);
        node.setProcessChannelMode(QProcess::MergedChannels);
        node.start("node", {script, expectationsFile});
        // A failed assertion returns from this function only; the caller's test body runs on.
        ASSERT_TRUE(node.waitForStarted(10000)) << node.errorString().toStdString();
        ASSERT_TRUE(node.waitForFinished(300000));
        const QString output = QString::fromUtf8(node.readAll());
        if (node.exitCode() == browserLostCode) {
            lost += output;
            continue;
        }
        EXPECT_EQ(node.exitCode(), 0) << output.toStdString();
        return;
    }
    ADD_FAILURE() << "the browser went away twice:\n" << lost.toStdString();
}
