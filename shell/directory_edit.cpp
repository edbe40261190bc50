#include "shell/directory_edit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace {

QString chooseExistingFolder(QWidget* parent, const QString& start)
{
    // Hidden folders are not offered (Qt's dialog hides them by default);
    // the dialog lets the user create new folders.
    return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
}

} // namespace

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)), chooser_(chooseExistingFolder)
{
    button_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    button_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, &DirectoryEdit::browse);
}

QString DirectoryEdit::text() const
{
    return edit_->text();
}

void DirectoryEdit::setText(const QString& text)
{
    edit_->setText(text);
}

QString DirectoryEdit::chooserStart(const QString& text, const QString& rootDir)
{
    if (!text.isEmpty())
        return text; // an existing folder or not, the chooser starts from the text
    return rootDir;
}

void DirectoryEdit::browse()
{
    const QString chosen = chooser_(this, chooserStart(text(), rootDir_));
    if (!chosen.isEmpty())
        setText(chosen);
}
