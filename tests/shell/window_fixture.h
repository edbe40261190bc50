#pragma once

#include "shell/error_dialog.h"
#include "shell/igu.h"
#include "tests/publish/memory_keyring.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A fresh main window per test, with the error dialog replaced by a
// recorder, the user's profile folder pointed at a temporary folder and
// the keyring at one in memory.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("USERPROFILE", home.path().toUtf8());
        setErrorDialogHook([this](const QString& text) { errors << text; });
        useKeyring(&keyring);
        form = std::make_unique<TForm1>();
    }
    void TearDown() override
    {
        setErrorDialogHook({});
        useKeyring(nullptr);
    }

    QTemporaryDir home;
    QStringList errors;
    MemoryKeyring keyring; // before the window, which holds on to it
    std::unique_ptr<TForm1> form;
};
