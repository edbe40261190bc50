// Test entry point: one QApplication on the offscreen platform for every
// test of the executable, so window tests and plain tests share one main.
#include "tests/support/child_run.h"
#include "tests/support/temporary_root.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What Qt and a browser keep for the user (Qt's file dialog its state,
    // Chromium its crash reports) goes to a temporary folder, not to the
    // user's own; so does the private runtime folder Qt wants, which CI
    // machines may lack. A child run keeps its parent's.
    std::optional<QTemporaryDir> home;
    if (!inChildRun()) {
        home.emplace();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qputenv(name, home->path().toUtf8());
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            qputenv("XDG_RUNTIME_DIR", home->path().toUtf8());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!enterAskedTemporaryRoot())
        return 1;
    return RUN_ALL_TESTS();
}
