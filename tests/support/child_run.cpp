/*
 * Runs the current test again in a fresh process and judges it by the text that process prints.
 * runTestInChild() collects the output, and adoptChildOutcome() turns it into a skip, a failure or
 * nothing. Both need a running test, whose name they look up.
 */
#include "tests/support/child_run.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const char* const childMark = "KELVORA_CHILD_RUN";

QString currentTestName()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
}

// The text Google Test prints between "Skipped" and the test's verdict.
QString skipReason(const QString& output, const QString& name)
{
    // "Skipped\nno mount\n[  SKIPPED ] A.b" gives "no mount": the search goes back from the
    // verdict, and 8 is the length of "Skipped\n".
    const qsizetype end = output.indexOf("[  SKIPPED ] " + name);
    const qsizetype start = output.lastIndexOf(QStringLiteral("Skipped\n"), end);
    return start < 0 ? QString() : output.mid(start + 8, end - start - 8).trimmed();
}

} // namespace

bool inChildRun()
{
    return qEnvironmentVariableIsSet(childMark);
}

void markAsChildRun(QProcessEnvironment& environment)
{
    environment.insert(childMark, QStringLiteral("1"));
}

ChildRun runTestInChild(const QStringList& launcher, const QProcessEnvironment& environment)
{
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(environment);
    // Set last, so that the caller's values, which replace inherited ones, cannot replace the
    // mark.
    markAsChildRun(childEnvironment);
    QStringList command = launcher;
    command << QCoreApplication::applicationFilePath() << "--gtest_filter=" + currentTestName() << "--gtest_color=no";

    QProcess child;
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = command.takeFirst();
    child.start(program, command);
    if (!child.waitForStarted())
        return {false, program + QStringLiteral(": ") + child.errorString()};
    if (!child.waitForFinished(240000))
        child.kill();
    // Waits for a child killed after 240 seconds to end; returns at once when it already has.
    child.waitForFinished();
    const QString output = QString::fromLocal8Bit(child.readAll());
    return {output.contains("[ RUN      ] " + currentTestName()), output};
}

void adoptChildOutcome(const ChildRun& run)
{
    const QString name = currentTestName();
    if (!run.reachedTest)
        GTEST_SKIP() << run.output.trimmed().toStdString();
    if (run.output.contains("[  SKIPPED ] " + name))
        GTEST_SKIP() << skipReason(run.output, name).toStdString();
    // A child that crashed midway printed no OK line, so it counts as failed.
    if (!run.output.contains("[       OK ] " + name))
        ADD_FAILURE() << "in the child run:\n" << run.output.toStdString();
}
