#pragma once

#include <QByteArray>
#include <QString>

// The lock every change of a slideshow's record is made under, so that two
// windows, two processes or two workers of one import never write a record
// each read before the other wrote it. It is an advisory flock() on the
// hidden file "{DIR}/.kelvora.json.lock", which lives only while a holder
// has it: the holder removes it before it lets go, and one who locked a file
// that is no longer the one of that name starts again. So a folder holds no
// lock file between changes, and after a crash only one that nobody holds.
class RecordLock {
public:
    // Waits for the lock of `slideshowFolder`. On a file system that does not
    // lock, it goes on unlocked: the record is still replaced whole, by a rename.
    // Throws FileWriteError "Unable to create file "{DIR}/.kelvora.json"" when
    // the lock file cannot be created: the record could not be written either.
    explicit RecordLock(const QString& slideshowFolder);
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

private:
    QByteArray path_;
    int fd_ = -1;
    bool held_ = false;
};
