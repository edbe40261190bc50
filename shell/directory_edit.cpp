/*
 * Joins a line edit and a browse button into one control whose value is simply the line edit's
 * text. Typing, a confirmed choice in the chooser and a dropped folder all end in that text, and
 * typed text is kept unchecked. The button's click runs browse(), while drops are caught by an
 * event filter the constructor puts on the edit.
 */
#include "shell/directory_edit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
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
    // Focus given to the whole control lands in the text, so callers can treat it as one stop.
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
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
    // A cancelled chooser returns an empty string, which must not wipe the present text.
    if (!chosen.isEmpty())
        setText(chosen);
}

QString DirectoryEdit::droppedFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo item(url.toLocalFile());
        if (item.isDir())
            return item.absoluteFilePath();
        // A dropped "/photos/a.jpg" gives "/photos".
        if (item.exists())
            return item.absolutePath();
        // The first local item decides alone: when it is not on disk, later ones are not tried.
        return {};
    }
    return {};
}

bool DirectoryEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFolder(drag->mimeData()).isEmpty())
            return false; // text dragged in is the line edit's own business
        drag->acceptProposedAction();
        // True keeps the event from the line edit, which would otherwise handle the drag itself.
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = droppedFolder(drop->mimeData());
        if (folder.isEmpty())
            return false;
        setText(folder);
        drop->acceptProposedAction();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
