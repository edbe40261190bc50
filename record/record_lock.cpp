#include "record/record_lock.h"

#include "folder/slideshow_folder.h"
#include "record/slideshow_record.h"
#include "text/atomic_file.h"
#include "text/path.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

RecordLock::RecordLock(const QString& slideshowFolder)
    : path_(QFile::encodeName(joinPath(slideshowFolder, recordLockName)))
{
    for (;;) {
        // Read only: a lock needs no more, and another user who shares the
        // folder can open a lock file this one made.
        fd_ = ::open(path_.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0)
            throw FileWriteError(unableToCreateFile(recordPath(slideshowFolder)).message(), errno);
        int locked = 0;
        while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0)
            return;
        struct stat mine {}, named {};
        if (::fstat(fd_, &mine) == 0 && ::lstat(path_.constData(), &named) == 0 && isSameFile(mine, named)) {
            held_ = true;
            return;
        }
        // The holder before removed this file as it let go: whoever comes
        // now locks the file of that name, so this one holds nothing.
        ::close(fd_);
    }
}

RecordLock::~RecordLock()
{
    // Removed while still held, so that nobody can lock it in between and
    // believe it the lock of the folder.
    if (held_)
        ::unlink(path_.constData());
    ::close(fd_);
}
