#pragma once

#include "slides/probe/input.h"

#include <QFile>
#include <QString>

// A picture file open for the probe. Its size is taken when it is opened;
// each read is a bounded copy at an offset (pread), never a mapping, so a
// file that shrinks meanwhile only ends its data early, where a mapping
// would fault on the pages gone.
class PictureFile final : public Source {
public:
    // Throws Error "Unable to open file "<path>"" for a missing file or a folder.
    explicit PictureFile(const QString& path);

    const QString& path() const { return path_; }
    quint64 size() const override { return size_; }
    std::size_t read(quint64 offset, unsigned char* out, std::size_t count) const override;

private:
    QString path_;
    QFile file_;
    quint64 size_;
};
