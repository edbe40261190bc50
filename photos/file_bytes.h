#pragma once

#include <QByteArray>
#include <QtGlobal>

// The bytes of an open file from `offset`, up to `length` of them and at
// most 1 MiB: fewer, or none, past its end. Metadata is read this way, at
// offsets the file itself gives, so no offset or length it claims can ask
// for more memory than that.
QByteArray readAt(int fd, qint64 offset, qint64 length);

// Opens `path` (in the file system's bytes) for reading when it names a
// regular file, a link to one included; -1 otherwise. Opened without
// blocking, so that a named pipe under a photo's name cannot hold a worker.
int openRegularFile(const QByteArray& path);
