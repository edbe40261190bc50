#pragma once

#include "shell/directory_edit.h"
#include "shell/error_dialog.h"
#include "shell/igu.h"
#include "tests/publish/memory_keyring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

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

    // The slideshow folder `name` of the home folder, typed on "Etape 1";
    // nothing is made on disk.
    QString typeSlideshow(const QString& name)
    {
        const QString folder = home.filePath(name);
        form->DirectoryEdit1->setText(folder);
        return folder;
    }
    // The same, opened by "Continuer".
    QString openSlideshow(const QString& name)
    {
        const QString folder = typeSlideshow(name);
        form->ButtonEtape1->click();
        return folder;
    }
    // The folder `name` of the home folder, made, typed on "Etape 1" as the
    // originals' folder.
    QString typeOriginals(const QString& name)
    {
        const QString folder = home.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
        form->DirectoryEdit2->setText(folder);
        return folder;
    }

    // Clicks `button` and answers the first question it asks, if any: the
    // question's text, its buttons' captions and the default one's, or none.
    static std::optional<QStringList> clickAnswering(QAbstractButton* button, bool yes)
    {
        std::optional<QStringList> seen;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            seen = QStringList{box->text(), box->button(QMessageBox::Yes)->text(),
                               box->button(QMessageBox::No)->text(), box->defaultButton()->text()};
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        timer.start(20);
        button->click();
        return seen;
    }

    QTemporaryDir home;
    QStringList errors;
    MemoryKeyring keyring; // before the window, which holds on to it
    std::unique_ptr<TForm1> form;
};
