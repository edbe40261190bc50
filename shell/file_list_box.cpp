#include "shell/file_list_box.h"

#include "slides/image_list.h"

#include <QSignalBlocker>

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(true); // keeps thousands of entries cheap to lay out
}

void FileListBox::setDirectory(const QString& folder)
{
    if (directory_ == folder)
        return;
    directory_ = folder;
    list(std::nullopt); // a name in another folder is another file
}

void FileListBox::reread()
{
    list(selectedEntry());
}

std::optional<QString> FileListBox::selectedEntry() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return entries_.value(row(selected.first()));
}

void FileListBox::list(const std::optional<QString>& keep)
{
    {
        // One signal for the whole re-reading, rather than one per step of it.
        const QSignalBlocker quiet(this);
        entries_ = listImageFolder(directory());
        clear();
        addItems(entries_);
        if (keep) {
            const qsizetype at = entries_.indexOf(*keep);
            if (at >= 0)
                setCurrentRow(int(at));
        }
    }
    emit listed();
}
