/*
 * Turns operations on many paths into rclone calls. split() sorts the paths with listable(); the
 * listed ones go first, together in one run() whose filter comes from listOf(), then each other
 * path gets a call() of its own. The lists and the local copies share the scratch folder and one
 * counter for their numbers.
 */
#include "publish/file_batches.h"

#include "text/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>

bool listable(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.endsWith(u'/'))
        return false;
    // The test runs on UTF-16 units: "a\nb.jpg" fails because 0x0a is below 0x20, while an emoji
    // passes, since surrogate halves lie between 0xd800 and 0xdfff.
    return std::none_of(path.begin(), path.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7f                       // a line's end, or written as a sign
               || (u >= 0x2400 && u <= 0x2421)             // the signs themselves, "␀" to "␡"
               || u == 0x201b || u == 0xff0e || u == 0xff0f // its quote, its "." and its "/"
               || u == 0xfffd;                              // a byte that was no UTF-8
    });
}

namespace {

struct Split {
    QStringList listed, single;
};

Split split(const QStringList& paths)
{
    // Each path lands in exactly one of the two lists, in its original order, duplicates included.
    Split parts;
    for (const QString& path : paths)
        (listable(path) ? parts.listed : parts.single).append(path);
    return parts;
}

} // namespace

// The paths, one a line, in a file rclone reads as the only files to act on.
QJsonObject FileBatches::listOf(const QStringList& paths)
{
    // The counter goes up before use, so each list gets a fresh name and does not overwrite an
    // earlier one.
    const QString path = QDir(scratch_).filePath(QStringLiteral("files-%1.txt").arg(++files_));
    replaceFile(path, (paths.join(u'\n') + u'\n').toUtf8());
    return {{"FilesFromRaw", QJsonArray{path}}};
}

// A copy of the local file under a plain name of the scratch folder, for
// rclone's local folder to find it by.
QString FileBatches::scratchCopy(const QString& path)
{
    const QString name = QStringLiteral("file-%1").arg(++files_);
    // QFile::copy() refuses to overwrite, so the fresh number also keeps a second copy from
    // failing on the first.
    if (!QFile::copy(path, QDir(scratch_).filePath(name)))
        throw unableToOpenFile(path);
    return name;
}

void FileBatches::remove(const QString& fs, const QStringList& paths)
{
    const Split parts = split(paths);
    // With no listable path, no list is written and no batch call runs, so a delete is never
    // started on an empty list.
    if (!parts.listed.isEmpty())
        calls_.run("operations/delete", {{"fs", fs}, {"_filter", listOf(parts.listed)}});
    for (const QString& path : parts.single)
        calls_.call("operations/deletefile", {{"fs", fs}, {"remote", path}});
}

void FileBatches::move(const QString& from, const QString& to, const QStringList& paths, const QJsonObject& config)
{
    const Split parts = split(paths);
    if (!parts.listed.isEmpty())
        calls_.run("sync/move", {{"srcFs", from},
                                 {"dstFs", to},
                                 {"deleteEmptySrcDirs", true},
                                 {"_config", config},
                                 {"_filter", listOf(parts.listed)}});
    for (const QString& path : parts.single)
        calls_.call("operations/movefile",
                    {{"srcFs", from}, {"srcRemote", path}, {"dstFs", to}, {"dstRemote", path}, {"_config", config}});
}

void FileBatches::send(const QString& folder, const QString& fs, const QStringList& paths, const QJsonObject& config,
                       const std::function<void(int)>& polled)
{
    const Split parts = split(paths);
    const int listed = int(parts.listed.size());
    // The count is capped at the batch's size: with 8 listed and 2 single paths, a reported 9 is
    // passed on as 8, and the single files then give 9 and 10.
    if (listed > 0)
        calls_.run("sync/copy", {{"srcFs", folder}, {"dstFs", fs}, {"_config", config}, {"_filter", listOf(parts.listed)}},
                   [&](int transferred) { polled(std::min(transferred, listed)); });
    int sent = listed;
    for (const QString& path : parts.single) {
        // The source is the plainly named copy in the scratch folder, while dstRemote keeps the
        // real path, so the server gets the original name.
        calls_.call("operations/copyfile", {{"srcFs", scratch_},
                                            {"srcRemote", scratchCopy(QDir(folder).filePath(path))},
                                            {"dstFs", fs},
                                            {"dstRemote", path},
                                            {"_config", config}});
        polled(++sent);
    }
}
