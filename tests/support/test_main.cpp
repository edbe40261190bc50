// Test entry point: one QApplication on the offscreen platform for every
// test of the executable, so window tests and plain tests share one main.
#include "tests/support/temporary_root.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<QTemporaryDir> runtime; // Qt wants a private runtime folder; CI machines may have none
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace();
        qputenv("XDG_RUNTIME_DIR", runtime->path().toUtf8());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!enterAskedTemporaryRoot())
        return 1;
    return RUN_ALL_TESTS();
}
