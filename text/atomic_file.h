#pragma once

#include "text/error.h"

#include <QByteArray>
#include <QString>

// A file that could not be written: the message the user reads, and the
// system's error code, which tells a full disk or an unwritable folder from
// a fault of that one file.
class FileWriteError : public Error {
public:
    FileWriteError(QString message, int code) : Error(std::move(message)), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// What replacing a symbolic link does: write into the file it points to, the
// link staying, or replace the link itself, its target left alone.
enum class Links { Follow, Replace };

// Replaces the file at `path` by `bytes` atomically: the bytes go to a
// hidden file beside it, which is then renamed over the target, so a
// failure at any point leaves the previous file as it was and no stray file
// behind. An existing file keeps its permissions, a symbolic link is
// followed or replaced as `links` says, a new file gets the usual
// permissions (0666 less the umask the program started with).
// Throws FileWriteError "Unable to create file "<path>"" when the file
// cannot be created or replaced (folder missing or not writable, read-only
// target, a folder of that name), "Stream write error" when writing fails
// (a full disk).
void replaceFile(const QString& path, const QByteArray& bytes, Links links = Links::Follow);

// Asks the system to put what was written into `folder`'s file system on
// disk; called once after a batch of replaceFile() rather than once a file.
// Throws Error "Stream write error" when the system reports that it could
// not: the files may then not be on disk.
void flushFolder(const QString& folder);
