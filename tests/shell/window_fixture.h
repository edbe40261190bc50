#pragma once

#include "publish/password_store.h"
#include "shell/error_dialog.h"
#include "shell/igu.h"

#include <QMap>

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A keyring in memory, in place of the user's: `available` false plays a
// machine without any.
struct MemoryKeyring : Keyring {
    Answer read(const QString& key, QString& password) override
    {
        ++reads;
        if (!available)
            return Answer::Unavailable;
        if (!passwords.contains(key))
            return Answer::Absent;
        password = passwords.value(key);
        return Answer::Done;
    }
    Answer write(const QString& key, const QString& password) override
    {
        if (!available)
            return Answer::Unavailable;
        passwords.insert(key, password);
        return Answer::Done;
    }
    Answer remove(const QString& key) override
    {
        if (!available)
            return Answer::Unavailable;
        return passwords.remove(key) ? Answer::Done : Answer::Absent;
    }

    bool available = true;
    QMap<QString, QString> passwords;
    int reads = 0;
};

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
