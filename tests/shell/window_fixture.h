#pragma once

#include "shell/error_dialog.h"
#include "shell/igu.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A fresh main window per test, with the error dialog replaced by a
// recorder and the user's profile folder pointed at a temporary folder.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("USERPROFILE", home.path().toUtf8());
        setErrorDialogHook([this](const QString& text) { errors << text; });
        form = std::make_unique<TForm1>();
    }
    void TearDown() override { setErrorDialogHook({}); }

    QTemporaryDir home;
    QStringList errors;
    std::unique_ptr<TForm1> form;
};
