#include "slides/probe/picture_file.h"

#include "text/error.h"

#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

PictureFile::PictureFile(const QString& path) : path_(path), file_(path)
{
    if (!file_.open(QIODevice::ReadOnly) || QFileInfo(path).isDir())
        throw unableToOpenFile(path);
    size_ = quint64(file_.size());
}

std::size_t PictureFile::read(quint64 offset, unsigned char* out, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(file_.handle(), out + done, count - done, off_t(offset + done));
        if (got > 0)
            done += std::size_t(got);
        else if (got == 0 || errno != EINTR)
            break; // the end of the file, or a read error: either way the data ends here
    }
    return done;
}
