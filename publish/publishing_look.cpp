#include "publish/publishing.h"

#include "publish/publication_errors.h"

// Nothing was changed if taking the lock or listing failed, and another
// publication may be under way: the record is left to it.
void Publishing::lock(bool targetThere)
{
    try {
        lockAndList(targetThere);
    } catch (...) {
        releaseLock();
        if (besideMade_)
            removeMadeFolder();
        throw;
    }
}

// The lock goes where another publication to this target looks for it: in
// the target, or beside a target not there yet, in the folder that will
// hold it. Only then is what is there listed: no other publication changes
// it from now on, nor did one while it was listed.
void Publishing::lockAndList(bool targetThere)
{
    const QString name = folderName(target_.folder);
    if (targetThere || name.isEmpty()) {
        lock_.take(fs_, lockName);
        server_ = calls_.listed(fs_, true);
        lock_.check(server_, outcome_.address, left_);
        waitingFolder_.emplace(staging, shown(staging), left_);
        return;
    }
    prepareBeside(name);
    lockKey_ = QStringLiteral("../");
    lock_.take(parentFs_, lockName + u'-' + name);
    QStringList leftBeside;
    for (const QString& path : std::as_const(left_))
        if (path.startsWith(lockKey_))
            leftBeside.append(path.mid(lockKey_.size()));
    lock_.check(calls_.listed(parentFs_, false), outcome_.address, leftBeside);
}

// A target not there yet gets the whole slideshow by one rename of the
// folder beside it where the files waited: no visitor finds a page before
// every file is there, and no file is renamed on its own. That folder is a
// folder, or not there and made now, before the lock is taken: a server
// that lets no one write there says so at once.
void Publishing::prepareBeside(const QString& name)
{
    besideName_ = staging + u'-' + name;
    PublicationTarget beside = target_;
    beside.folder = parentFolder(target_.folder);
    parentFs_ = remoteFs(beside, remote_);
    beside.folder += besideName_;
    besideFs_ = stagingFs_ = remoteFs(beside, remote_);
    const QString key = QStringLiteral("../") + besideName_;
    const ServerListing around = calls_.listed(parentFs_, false);
    const bool there = around.folders.contains(besideName_);
    const auto link = [&] {
        const ServerListing following = calls_.listed(followingLinks(parentFs_), false);
        return linksAmong(following, around).contains(besideName_) || unlisted(parentFs_, besideName_);
    };
    if (around.files.contains(besideName_) || (!there && link()))
        throw notMadeByKelvora(shown(key), host_);
    waitingFolder_.emplace(key, shown(key), left_);
    if (there)
        return;
    recordLeft(key + u'/');
    calls_.call("operations/mkdir", {{"fs", parentFs_}, {"remote", besideName_}});
    waitingFolder_->made();
    besideMade_ = true;
}

// The folder beside the target this publication made, which it will not
// use: removed when it is still empty, as another publication may have
// taken it meanwhile.
void Publishing::removeMadeFolder()
{
    try {
        calls_.call("operations/rmdir", {{"fs", parentFs_}, {"remote", besideName_}});
    } catch (const Error&) {
    }
}

// The target's waiting folder and the slideshow's folders there are
// folders or not there; its links are noted, so that no file of the
// slideshow goes through one.
void Publishing::lookInTarget()
{
    links_ = linksAmong(calls_.listed(followingLinks(fs_), false), server_);
    const auto notAFolderThere = [&](const QString& name) {
        return server_.files.contains(name) || links_.contains(name) ||
               (!server_.folders.contains(name) && unlisted(fs_, name));
    };
    if (notAFolderThere(staging))
        throw notMadeByKelvora(shown(staging), host_);
    for (const QString& folder : std::as_const(folders_)) {
        if (notAFolderThere(folder))
            throw notAFolder(shown(folder), host_);
        if (!server_.folders.contains(folder))
            continue;
        const ServerListing held = calls_.listed(followingLinks(fs_), false, folder);
        for (const QString& link : linksAmong(held, server_.within(folder)))
            links_.insert(folder + u'/' + link);
    }
    if (server_.folders.contains(staging))
        openWaiting(fs_, staging, server_.within(staging));
}

// Whether something no listing shows is at `name` in the folder of `fs`:
// a link the server follows when asked for it by its name, as Apache's
// WebDAV does with a link it leaves out of listings.
bool Publishing::unlisted(const QString& fs, const QString& name)
{
    return calls_.list(fs, false, name).has_value();
}

void Publishing::lookBeside()
{
    if (!besideMade_)
        openWaiting(parentFs_, besideName_, calls_.listed(parentFs_, true, besideName_));
}

// A waiting folder that was there, `name` in the folder of `fs`, holding
// `held`, is this slideshow's, holding only what it sent there, or nothing
// is done. What waits there is listed as it would be in the target.
void Publishing::openWaiting(const QString& fs, const QString& name, const ServerListing& held)
{
    waitingFolder_->open(calls_, fs, name, held);
    // The files would be sent into a link that no listing shows: Apache's
    // WebDAV writes through one, and deletes what it leads to.
    for (const QString& folder : std::as_const(folders_)) {
        const QString waiting = name + u'/' + folder;
        if (!held.folders.contains(folder) && unlisted(fs, waiting))
            throw notAFolder(fs == fs_ ? shown(waiting) : shown("../" + waiting), host_);
    }
    for (auto file = held.files.begin(); file != held.files.end(); ++file)
        server_.files.insert(staging + u'/' + file.key(), file.value());
}

// No file of the slideshow takes the name of a link: it would not replace
// the link, and the link is not Kelvora's to replace.
void Publishing::refuseLinks(const PublicationPlan& plan) const
{
    for (const PublishedFile& file : plan.send)
        if (links_.contains(file.path))
            throw linkInPlaceOfFile(shown(file.path), host_);
    for (const auto& [from, to] : plan.moves)
        if (links_.contains(to))
            throw linkInPlaceOfFile(shown(to), host_);
}
