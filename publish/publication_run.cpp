#include "publish/publication_run.h"

#include "folder/slideshow_folder.h"
#include "publish/publishing.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>

#include <future>

namespace {

// The modern presentation's photo pages, as the record names those its
// run wrote; the rest of what it names are thumbnails, in their folder.
QStringList photoPagesOf(const SlideshowRecord& record)
{
    QStringList pages;
    for (const QString& path : record.modernFiles.keys())
        if (!path.contains(u'/'))
            pages.append(path);
    return pages;
}

bool validHost(const QString& host)
{
    return !host.isEmpty() && !host.startsWith(u'-') &&
           std::none_of(host.begin(), host.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// The first of `paths` that is a file; empty when none is.
QString firstFile(const QStringList& paths)
{
    const auto found =
        std::find_if(paths.begin(), paths.end(), [](const QString& path) { return QFileInfo(path).isFile(); });
    return found == paths.end() ? QString() : *found;
}

} // namespace

PublicationOutcome Publishing::run()
{
    const SlideshowRecord record = readSlideshow();
    // rclone starts while the server's key is checked; a certificate the
    // user trusted must be on its command line, so it waits for that check.
    if (target_.protocol == Protocol::Sftp)
        session_.emplace(QStringList(), request_.environment.agentSocket);
    if (QHostInfo::fromName(host_).addresses().isEmpty())
        throw Error(QStringLiteral("Serveur inconnu: %1.").arg(host_));
    // The local files are read and hashed while the server is reached.
    const std::optional<QStringList> photoPages =
        request_.modern ? std::optional(photoPagesOf(record)) : std::nullopt;
    std::future<QList<PublishedFile>> local = std::async(std::launch::async, slideshowFiles, request_.slideshowFolder,
                                                         request_.zipName, manifest_, photoPages);
    const std::optional<QStringList> trusted = trust_.check(session_ ? session_->folder() : QString());
    if (!trusted)
        return declined();
    options_ = *trusted;
    logIn();
    // What the target holds, links left out: none when it is not there yet.
    const std::optional<ServerListing> seen = calls_.list(fs_, true);
    const QList<PublishedFile> files = local.get();
    noteFolders(files);
    if (nothingToChange(seen, files))
        return outcome_;
    lock(seen.has_value());
    return change(seen.has_value(), files);
}

// The request is sound and the slideshow has its cover page, without which
// nothing is published; what its record says of the last publication to
// this target is this one's start.
SlideshowRecord Publishing::readSlideshow()
{
    outcome_.address = publicationAddress(target_);
    if (!validHost(host_))
        throw Error(QStringLiteral("Nom de serveur invalide: \"%1\".").arg(host_));
    if (!private_.isValid())
        throw unableToCreateFile(private_.path());
    const QString cover = QDir(request_.slideshowFolder).filePath(coverPageName);
    if (request_.slideshowFolder.isEmpty() || !QFileInfo(cover).isFile())
        throw unableToOpenFile(cover);
    const SlideshowRecord record = readRecord(request_.slideshowFolder);
    if (record.publication) {
        kept_ = record.publication;
        if (sameTarget(*record.publication, target_)) {
            manifest_ = record.publication->files;
            left_ = record.publication->left;
        }
    }
    return record;
}

void Publishing::logIn()
{
    if (!session_)
        session_.emplace(options_, request_.environment.agentSocket);
    calls_.use(*session_, hooks_.cancelled);
    if (!request_.password.isEmpty())
        remote_.obscuredPassword = calls_.obscured(request_.password);
    trust_.applyTo(remote_);
    if (target_.protocol == Protocol::Sftp) {
        remote_.useAgent = !request_.environment.agentSocket.isEmpty();
        remote_.keyFile = firstFile(request_.environment.sshKeyPaths);
    }
    // Only SFTP keeps the times rclone gives the files it sends, which
    // tells a complete file left waiting by a cut publication from one cut short.
    stagingKeepsTimes_ = target_.protocol == Protocol::Sftp;
    fs_ = remoteFs(target_, remote_);
    stagingFs_ = below(remoteFs(target_, remote_, true), staging);
}

// The slideshow's files by path, and the folders they are in besides the
// images' one.
void Publishing::noteFolders(const QList<PublishedFile>& files)
{
    folders_ = {imageFolderName};
    for (const PublishedFile& file : files) {
        local_.insert(file.path, file);
        if (const QString folder = folderOf(file); !folder.isEmpty() && !folders_.contains(folder))
            folders_.append(folder);
    }
}

// A publication that has nothing to change on the server takes no lock:
// the record learns what is Kelvora's there, and that is all.
bool Publishing::nothingToChange(const std::optional<ServerListing>& seen, const QList<PublishedFile>& files)
{
    if (!seen || !left_.isEmpty() || seen->folders.contains(staging) || seen->files.contains(staging))
        return false;
    QMap<QString, PublishedDigest> manifest = manifest_;
    const PublicationPlan plan = planFor(files, *seen, manifest);
    if (!plan.send.isEmpty() || !plan.moves.isEmpty() || !plan.remove.isEmpty() || !plan.clashes.isEmpty())
        return false;
    manifest_ = manifest;
    outcome_.unchanged = plan.unchanged;
    keepManifest();
    return true;
}

// Under the lock: what the server holds is looked at again, and the plan
// carried out; however that ends, the record keeps what was done.
PublicationOutcome Publishing::change(bool targetThere, const QList<PublishedFile>& files)
{
    try {
        if (targetThere)
            lookInTarget();
        else
            lookBeside();
        const PublicationPlan plan = planFor(files, server_, manifest_);
        refuseLinks(plan);
        outcome_.unchanged = plan.unchanged;
        if (!plan.clashes.isEmpty() && !replaceClashes(plan.clashes)) {
            finish(false);
            return declined();
        }
        carryOut(plan);
    } catch (const RcloneCancelled&) {
        finish(true);
        throw;
    } catch (...) {
        finish(false);
        throw;
    }
    finish(false);
    return outcome_;
}

// Files of the slideshow's names that Kelvora did not put on the server
// are replaced only when the user says so.
bool Publishing::replaceClashes(const QStringList& clashes)
{
    QStringList shownClashes = clashes.mid(0, 10);
    if (clashes.size() > shownClashes.size())
        shownClashes.append(QStringLiteral("…"));
    if (!hooks_.agreed(QStringLiteral("Le dossier distant contient déjà %1 fichier(s) du même nom que ceux du diaporama, "
                                      "que Kelvora n'y a pas mis:\n%2\n\nLes remplacer ?")
                           .arg(clashes.size())
                           .arg(shownClashes.join(u'\n'))))
        return false;
    lock_.keepAlive();
    return true;
}

// The user answered "Non": nothing more is done.
PublicationOutcome Publishing::declined()
{
    outcome_.declined = true;
    return outcome_;
}

// What to send, rename and remove, from what `listing` shows; `manifest`
// keeps only what is on the server as the last publication left it: a
// file someone changed or put there since is theirs, and so is one the
// record names without the time the server gave it.
PublicationPlan Publishing::planFor(const QList<PublishedFile>& files, const ServerListing& listing,
                                    QMap<QString, PublishedDigest>& manifest) const
{
    for (auto file = manifest.begin(); file != manifest.end();) {
        const auto listed = listing.files.constFind(file.key());
        const bool ours = listed != listing.files.constEnd() && listed->size == file->size &&
                          !file->serverTime.isEmpty() && listed->time == file->serverTime;
        file = ours ? std::next(file) : manifest.erase(file);
    }
    QList<PublishedFile> published;
    for (auto file = manifest.begin(); file != manifest.end(); ++file)
        published.append({file.key(), file->size, file->sha256, file->localModified});
    QStringList onServer;
    for (auto file = listing.files.keyBegin(); file != listing.files.keyEnd(); ++file)
        if (!file->startsWith(staging + u'/'))
            onServer.append(*file);
    return planPublication(files, published, onServer);
}

PublicationOutcome publishSlideshow(const PublicationRequest& request, const PublicationHooks& hooks)
{
    return Publishing(request, hooks).run();
}
