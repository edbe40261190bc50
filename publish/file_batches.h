#pragma once

#include "publish/server_calls.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

// Whether rclone's list of the files to act on ("files from", one path a
// line) carries `path` as it is. rclone splits that list at each "\n" and
// drops a "\r" before one; its local folder gives a file whose name holds
// a control character, DEL, or one of the signs it writes for them, under
// another name than the one on disk. No other character means anything
// there: spaces, "#", ";", quotes, "\", a leading "-" and "*?[{" are taken
// as they are, never as a comment or a pattern.
bool listable(const QString& path);

// Acts on many files of one folder at once: the paths rclone's list
// carries in one call, each of the others in a call of its own that names
// it in JSON, which carries any character. A name never becomes a filter
// rule.
class FileBatches {
public:
    // `scratchFolder`: a private folder, for the lists and for the local
    // files that go out under names rclone would not find.
    FileBatches(ServerCalls& calls, const QString& scratchFolder) : calls_(calls), scratch_(scratchFolder) {}

    // Removes the files `paths` of `fs`.
    void remove(const QString& fs, const QStringList& paths);
    // Moves the files `paths` of `from` to the same paths in `to`, with
    // rclone's settings `config`.
    void move(const QString& from, const QString& to, const QStringList& paths, const QJsonObject& config);
    // Copies the files `paths` of the local `folder` to `fs`; `polled` with
    // the number sent so far.
    void send(const QString& folder, const QString& fs, const QStringList& paths, const QJsonObject& config,
              const std::function<void(int sent)>& polled);

private:
    QJsonObject listOf(const QStringList& paths);
    QString scratchCopy(const QString& path);

    ServerCalls& calls_;
    const QString scratch_;
    int files_ = 0;
};
