#pragma once

#include <QByteArray>
#include <QString>

// A file written now, on any thread, and put in its place later by one
// rename, or removed unseen when it never is: the pages of an image are
// written on a worker while the images before it are still delivered, and
// a run that stops before that image must leave its old pages, or the
// user's files of those names, as they were.
//
// Writing it does what replaceFile does up to its rename, and putting it
// in place what replaceFile does last: the new file goes beside the target
// under a hidden name; an existing target keeps its permissions, a
// symbolic link is followed; the errors are replaceFile's own.
class StagedFile {
public:
    StagedFile() = default;
    // Throws FileWriteError "Unable to create file "<path>"" or "Stream write error".
    StagedFile(const QString& path, const QByteArray& bytes);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile(); // removes the hidden file unless it was put in place

    bool isWritten() const { return !temporary_.isEmpty(); }
    // Renames the hidden file over the target. Throws FileWriteError
    // "Unable to create file "<path>"", the hidden file then removed.
    void putInPlace();

private:
    void discard() noexcept;

    QString path_;          // as given, for the error message
    QByteArray target_;     // the file renamed over: the link's target when following one
    QByteArray temporary_;  // empty once put in place or removed
};
