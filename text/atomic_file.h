#pragma once

#include "text/error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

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

// A file written now, on any thread, and put in its place later by one
// rename, or removed unseen when it never is: the pages of an image are
// written on a worker while the images before it are still delivered, and
// a run that stops before that image must leave its old pages, or the
// user's files of those names, as they were. It is replaceFile() in two
// steps, with the same rules and errors.
class StagedFile {
public:
    StagedFile() = default;
    // Writes `bytes` beside `path` under a hidden name. Throws
    // FileWriteError "Unable to create file "<path>"" or "Stream write error".
    StagedFile(const QString& path, const QByteArray& bytes, Links links = Links::Follow);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile(); // removes the hidden file unless it was put in place

    bool isWritten() const { return !temporary_.isEmpty(); }
    // The hidden file while it waits, so that its stamp can be taken before
    // it takes its name.
    const QByteArray& hiddenPath() const { return temporary_; }
    // Renames the hidden file over the target. Throws FileWriteError
    // "Unable to create file "<path>"", the hidden file then removed.
    void putInPlace();
    // The same, but only to a name no file has (renameToFreeName()): the
    // code of the error is then EEXIST.
    void putInPlaceIfFree();

private:
    void rename(bool overExisting);
    void discard() noexcept;

    QString path_;         // as given, for the error message
    QByteArray target_;    // the file renamed over: the link's target when following one
    QByteArray temporary_; // empty once put in place or removed
};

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

// Renames `from` to `to` unless a file has that name, by a call that cannot
// replace one that takes the name meanwhile (renameat2's RENAME_NOREPLACE);
// on a file system that lacks it, the name is looked at just before.
// Returns 0, or the system's error code: EEXIST when the name is taken.
int renameToFreeName(const QByteArray& from, const QByteArray& to);

// Asks the system to put what was written into `folder`'s file system on
// disk; called once after a batch of replaceFile() rather than once a file.
// It waits for whatever any program wrote on that file system.
// Throws Error "Stream write error" when the system reports that it could
// not: the files may then not be on disk.
void flushFolder(const QString& folder);

// flushFolder() begun on a thread of its own while `write` runs, then once
// more for what `write` wrote: what was written before (a run's images) goes
// to disk while `write` puts its last files in place, and the second flush,
// with little left to do, is short. Throws what `write` throws, or
// Error "Stream write error" as flushFolder() does, for either flush.
void flushFolderWhile(const QString& folder, const std::function<void()>& write);

// Has the system start writing the data of the file at `path` to disk,
// without waiting: a later putOnDisk() of it finds the work done. Does
// nothing for a path that is not a regular file.
void startWriteback(const QByteArray& path);

// Puts on disk the data of `files` and the names held by `folders`, waiting
// only for them: unlike flushFolder(), what other programs are writing on
// the same file system (seconds of it beside a busy program) is not waited
// for. The data of every file is sent first and waited for after, so that
// the disk takes it all at once. Paths that are gone or are not regular
// files or folders are passed over.
// Throws Error "Stream write error" when the system reports that it could
// not: the files may then not be on disk.
void putOnDisk(const QList<QByteArray>& files, const QList<QByteArray>& folders);
