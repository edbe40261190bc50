#include "photos/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(qsizetype(std::clamp<qint64>(length, 0, 1 << 20)), Qt::Uninitialized);
    qsizetype got = 0;
    while (offset >= 0 && got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, std::size_t(bytes.size() - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}
