#include "text/atomic_file.h"

#include "text/error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <future>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The permissions of a new file: what open() would give with mode 0666.
// The umask can only be read by setting it, and a file another thread
// created in between would get the wrong mode; so it is read once, while
// the program starts, before main and before any thread.
const mode_t newFileMode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode_t(0666 & ~mask);
}();

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// The file or folder at `path` opened to be flushed, or -1 when it is not
// one: a named pipe under a file's name must not hold the flush up.
int openToFlush(const QByteArray& path, bool folder)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

FileWriteError cannotCreate(const QString& path, int code)
{
    return FileWriteError(unableToCreateFile(path).message(), code);
}

} // namespace

StagedFile::StagedFile(const QString& path, const QByteArray& bytes, Links links) : path_(path)
{
    const QFileInfo info(path);
    const QString target =
        links == Links::Follow && info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    target_ = QFile::encodeName(target);

    mode_t mode = newFileMode;
    struct stat existing {};
    const int found = links == Links::Follow ? ::stat(target_.constData(), &existing)
                                             : ::lstat(target_.constData(), &existing);
    if (found == 0 && !S_ISLNK(existing.st_mode)) {
        if (!S_ISREG(existing.st_mode))
            throw cannotCreate(path, EISDIR);
        if (::access(target_.constData(), W_OK) != 0)
            throw cannotCreate(path, EACCES);
        mode = existing.st_mode & 07777;
    }

    // A short name of its own, so that any name that fits the file system
    // can be written, however long.
    QByteArray temporary = QFile::encodeName(QFileInfo(target).path()) + "/.kelvora-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw cannotCreate(path, errno);
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes);
    const int writeCode = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int code = written ? errno : writeCode;
        ::unlink(temporary.constData());
        throw FileWriteError(streamWriteError().message(), code);
    }
    temporary_ = std::move(temporary);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)), target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {}))
{
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept
{
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
    }
    return *this;
}

StagedFile::~StagedFile()
{
    discard();
}

void StagedFile::putInPlace()
{
    rename(true);
}

void StagedFile::putInPlaceIfFree()
{
    rename(false);
}

void StagedFile::rename(bool overExisting)
{
    const QByteArray temporary = std::exchange(temporary_, {});
    const int code = overExisting ? (::rename(temporary.constData(), target_.constData()) == 0 ? 0 : errno)
                                  : renameToFreeName(temporary, target_);
    if (code != 0) {
        ::unlink(temporary.constData());
        throw cannotCreate(path_, code);
    }
}

void StagedFile::discard() noexcept
{
    if (!temporary_.isEmpty())
        ::unlink(std::exchange(temporary_, {}).constData());
}

int renameToFreeName(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat existing {};
    if (::lstat(to.constData(), &existing) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

void replaceFile(const QString& path, const QByteArray& bytes, Links links)
{
    StagedFile(path, bytes, links).putInPlace();
}

void flushFolder(const QString& folder)
{
    // A folder that cannot be opened is left alone: a run without pictures
    // names one that may not exist, and wrote nothing there.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    if (!synced)
        throw streamWriteError();
}

void flushFolderWhile(const QString& folder, const std::function<void()>& write)
{
    // The first flush's error is its own: the second one, on a descriptor
    // opened after it, is not told of it.
    std::future<void> first = std::async(std::launch::async, [folder] { flushFolder(folder); });
    write();
    first.get();
    flushFolder(folder);
}

void startWriteback(const QByteArray& path)
{
    const int fd = openToFlush(path, false);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

void putOnDisk(const QList<QByteArray>& files, const QList<QByteArray>& folders)
{
    for (const QByteArray& file : files)
        startWriteback(file);
    bool synced = true;
    const auto sync = [&synced](int fd, bool dataOnly) {
        if (fd < 0)
            return;
        synced = ((dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0) && synced;
        ::close(fd);
    };
    for (const QByteArray& file : files)
        sync(openToFlush(file, false), true);
    for (const QByteArray& folder : folders)
        sync(openToFlush(folder, true), false);
    if (!synced)
        throw streamWriteError();
}
