#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The bytes of an open file from `offset`, up to `length` of them and at
// most 1 MiB: fewer, or none, past its end. Metadata is read this way, at
// offsets the file itself gives, so no offset or length it claims can ask
// for more memory than that.
QByteArray readAt(int fd, qint64 offset, qint64 length);

// Opens `path` (in the file system's bytes) for reading when it names a
// regular file, a link to one included; -1 otherwise. Opened without
// blocking, so that a named pipe under a photo's name cannot hold a worker.
int openRegularFile(const QByteArray& path);

// The whole of the regular file at `path` (in the file system's bytes);
// nothing when it cannot be opened or read to its end. A JPEG is decoded
// from memory: libjpeg's file reader takes 4 KiB at a time, too few for its
// fast Huffman decoder, which wants room for a whole MCU in its buffer.
std::optional<QByteArray> wholeRegularFile(const QByteArray& path);
