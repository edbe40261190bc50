#include "shell/file_list_box.h"

#include "slides/image_list.h"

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
    reread();
}

void FileListBox::reread()
{
    entries_ = listImageFolder(directory());
    clear();
    addItems(entries_);
}
