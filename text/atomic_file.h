#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` by `bytes` atomically: the bytes go to a
// hidden file beside it, which is then renamed over the target, so a
// failure at any point leaves the previous file as it was and no stray file
// behind. An existing file keeps its permissions, a symbolic link keeps
// pointing where it did, a new file gets the usual permissions (0666 less
// the umask the program started with).
// Throws Error "Unable to create file "<path>"" when the file cannot be
// created or replaced (folder missing or not writable, read-only target),
// "Stream write error" when writing fails (a full disk).
void replaceFile(const QString& path, const QByteArray& bytes);

// Asks the system to put what was written into `folder`'s file system on
// disk; called once after a batch of replaceFile() rather than once a file.
// Throws Error "Stream write error" when the system reports that it could
// not: the files may then not be on disk.
void flushFolder(const QString& folder);
