/*
 * Reads files through POSIX descriptors, either a bounded piece at an offset or the whole. Both
 * loops carry on after short reads and EINTR. A descriptor from openRegularFile() is the caller's
 * to close; wholeRegularFile() closes its own.
 */
#include "photos/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    // A length of -1 reads nothing, and one of 5 MiB reads at most 1 MiB.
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

int openRegularFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status {};
    // Asked of the descriptor, not the path, so the answer is about the file actually opened.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> wholeRegularFile(const QByteArray& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    struct stat status {};
    bool whole = ::fstat(fd, &status) == 0;
    if (whole && status.st_size > 0) {
        bytes.resize(qsizetype(status.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A file that ends before the size fstat() gave still counts as whole, cut to what
                // was read; a read error does not.
                whole = n == 0;
                break;
            }
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return whole ? std::optional<QByteArray>(bytes) : std::nullopt;
}
