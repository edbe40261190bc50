#include "publish/publishing.h"

#include "folder/slideshow_folder.h"

#include <QHash>

namespace {

// Renames cost the server little: many go at once.
constexpr int renamesAtOnce = 16;

// Files sent at once, as rclone does by default: more would cost new
// logins to the server rather than save time.
constexpr int transfersAtOnce = 4;

template <typename Keep>
QList<PublishedFile> filesWhere(const QList<PublishedFile>& files, Keep keep)
{
    QList<PublishedFile> kept;
    std::copy_if(files.begin(), files.end(), std::back_inserter(kept), keep);
    return kept;
}

// The order in which the files take their names, each step once the one
// before is done: the folders' (images and thumbnails), the shared script
// and style sheet, the pages with the ZIP, the overview that links the
// photo pages, the cover page that links them all. A visitor never follows
// a link to a file not yet there.
enum class Step { folders, assets, pages, overview, cover };

Step placingStep(const PublishedFile& file)
{
    if (!folderOf(file).isEmpty())
        return Step::folders;
    if (file.path == viewerScriptName || file.path == viewerStyleName)
        return Step::assets;
    if (file.path == overviewPageName)
        return Step::overview;
    if (file.path == coverPageName)
        return Step::cover;
    return Step::pages;
}

} // namespace

QStringList pathsOf(const QList<PublishedFile>& files)
{
    QStringList paths;
    for (const PublishedFile& file : files)
        paths.append(file.path);
    return paths;
}

QString folderOf(const PublishedFile& file)
{
    const qsizetype slash = file.path.indexOf(u'/');
    return slash < 0 ? QString() : file.path.left(slash);
}

void Publishing::carryOut(const PublicationPlan& plan)
{
    count_ = int(plan.moves.size() + plan.send.size() + plan.remove.size());
    step();
    recordWaiting(plan.send);
    rename(plan.moves);
    clearStaging(plan.send);
    send(plan.send);
    if (!besideFs_.isEmpty()) {
        moveIntoPlace(besideFs_, fs_, plan.send, true);
        if (!plan.send.isEmpty())
            waitingFolder_->gone();
        return;
    }
    moveFoldersIntoPlace(plan.send);
    for (const Step placing : {Step::assets, Step::pages, Step::overview, Step::cover})
        moveIntoPlace(stagingFs_, fs_,
                      filesWhere(plan.send, [&](const PublishedFile& file) { return placingStep(file) == placing; }));
    if (waitingFolder_->sent()) {
        calls_.call("operations/rmdirs", {{"fs", stagingFs_}, {"remote", ""}, {"leaveRoot", false}});
        waitingFolder_->gone();
    }
    remove(plan.remove);
}

// Files already there under another name take their new one, each by a
// rename on the server, in one call per file.
void Publishing::rename(const QList<QPair<QString, QString>>& moves)
{
    for (const auto& [from, to] : moves) {
        calls_.call("operations/movefile", {{"srcFs", fs_}, {"srcRemote", from}, {"dstFs", fs_}, {"dstRemote", to}});
        manifest_.remove(from);
        placed(local_[to]);
        ++outcome_.renamed;
        ++done_;
        step();
    }
}

// What a cut publication left waiting is kept only when it is one of the
// files to send, whole (its size and time are the local file's); the rest
// is removed, so that only this publication's files take their names.
void Publishing::clearStaging(const QList<PublishedFile>& send)
{
    QHash<QString, const PublishedFile*> wanted;
    for (const PublishedFile& file : send)
        wanted.insert(file.path, &file);
    QStringList stale;
    int waiting = 0;
    for (auto file = server_.files.begin(); file != server_.files.end(); ++file) {
        if (!file.key().startsWith(staging + u'/'))
            continue;
        ++waiting;
        const QString path = file.key().mid(staging.size() + 1);
        const PublishedFile* local = wanted.value(path);
        if (!stagingKeepsTimes_ || !local || local->size != file->size || !listable(path))
            stale.append(path);
    }
    if (!stale.isEmpty())
        batches_.remove(stagingFs_, stale);
    waiting_ = stale.size() < waiting;
}

// The files go into the waiting folder, several at a time as rclone does
// it, and only then take their names: a transfer cut short never leaves a
// half-written file under a name a page links to.
void Publishing::send(const QList<PublishedFile>& files)
{
    if (files.isEmpty())
        return;
    batches_.send(request_.slideshowFolder, stagingFs_, pathsOf(files),
                  {{"Transfers", transfersAtOnce},
                   {"Checkers", transfersAtOnce},
                   // Half the transfers on the largest files, half on
                   // the smallest: the pages' round trips are paid
                   // while the photos' bytes go.
                   {"OrderBy", "size,mixed,50"},
                   // With nothing left waiting, nothing there needs a look first.
                   {"NoCheckDest", !waiting_}},
                  [&](int sent) { step(std::min(sent, int(files.size()))); });
}

// The files of each of the slideshow's folders, in the order of
// publishedFolders(). A folder the server does not have comes whole, by one
// rename of the folder its files waited in, under the target's own
// definition: a folder that neither holds nor is held by the target's, so
// that it can take that name in one rename.
void Publishing::moveFoldersIntoPlace(const QList<PublishedFile>& files)
{
    for (const QString& folder : publishedFolders()) {
        const QList<PublishedFile> held =
            filesWhere(files, [&](const PublishedFile& file) { return folderOf(file) == folder; });
        if (server_.folders.contains(folder))
            moveIntoPlace(stagingFs_, fs_, held);
        else
            moveIntoPlace(below(below(fs_, staging), folder), below(fs_, folder), held, true);
    }
}

// Moves from the waiting folder `from` to `to` the files `moved`; or,
// `whole`, the folder with all it holds (only the files `moved`, as it
// holds nothing else), in one rename where `to` is not there.
void Publishing::moveIntoPlace(const QString& from, const QString& to, const QList<PublishedFile>& moved, bool whole)
{
    if (moved.isEmpty())
        return;
    moving_ = moved;
    // Moved whatever the times say; between the two definitions of one
    // remote, by renames on the server.
    const QJsonObject config{{"IgnoreTimes", true},
                             {"ServerSideAcrossConfigs", true},
                             {"Transfers", renamesAtOnce},
                             {"Checkers", renamesAtOnce}};
    if (whole)
        calls_.run("sync/move", {{"srcFs", from}, {"dstFs", to}, {"deleteEmptySrcDirs", true}, {"_config", config}});
    else
        batches_.move(from, to, pathsOf(moved), config);
    for (const PublishedFile& file : moved) {
        placed(file);
        ++outcome_.sent;
        outcome_.bytesSent += file.size;
        ++done_;
    }
    moving_.clear();
    step();
}

// A file of the slideshow took its name on the server: it is Kelvora's there.
void Publishing::placed(const PublishedFile& file)
{
    manifest_.insert(file.path, {file.size, file.sha256, QString(), file.modified});
}

void Publishing::remove(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    batches_.remove(fs_, paths);
    for (const QString& path : paths)
        manifest_.remove(path);
    outcome_.removed += int(paths.size());
    done_ += int(paths.size());
    step();
}

// The bar counts a file once it is in place, or on its way there; it
// reaches its end only when all are in place. The lock is renewed meanwhile.
void Publishing::step(int onTheWay)
{
    lock_.keepAlive();
    if (hooks_.progress)
        hooks_.progress(std::min(done_ + onTheWay, done_ == count_ ? count_ : count_ - 1), count_);
}
