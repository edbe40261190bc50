/*
 * Tracks which files in a server folder belong to this slideshow. The constructor takes them from
 * the record, open() compares them with what the folder really holds, and sending() adds the names
 * about to be sent. left() turns the result back into record entries, in the form the constructor
 * reads.
 */
#include "publish/waiting_folder.h"

#include "publish/publication_plan.h"
#include "publish/server_folders.h"

#include <algorithm>

WaitingFolder::WaitingFolder(const QString& key, const QString& shown, const QStringList& left)
    : key_(key), shown_(shown), owned_(left.contains(key + u'/'))
{
    // With the key ".kelvora-envoi", the entry ".kelvora-envoi/a/b.jpg" is kept as "a/b.jpg"; the
    // folder's own entry, ".kelvora-envoi/", has only set owned_.
    const QString folder = key_ + u'/';
    for (const QString& path : left)
        if (path.startsWith(folder) && path.size() > folder.size())
            ours_.insert(path.mid(folder.size()));
}

void WaitingFolder::open(ServerCalls& calls, const QString& fs, const QString& name, const ServerListing& held)
{
    there_ = true;
    if (!owned_)
        throw notMadeByKelvora(shown_, calls.host());
    const QString following = followingLinks(fs);
    QStringList foreign;
    for (const QString& link : linksAmong(calls.listed(following, false, name), held))
        foreign.append(link);
    // Links are looked for inside these folders alone, since any other folder is refused as a
    // whole below.
    for (const QString& folder : publishedFolders()) {
        if (!held.folders.contains(folder))
            continue;
        const ServerListing inside = calls.listed(following, false, name + u'/' + folder);
        for (const QString& link : linksAmong(inside, held.within(folder)))
            foreign.append(folder + u'/' + link);
    }
    for (const QString& folder : held.folders)
        if (!publishedFolders().contains(folder))
            foreign.append(folder);
    for (auto file = held.files.keyBegin(); file != held.files.keyEnd(); ++file)
        if (!ours_.contains(*file))
            foreign.append(*file);
    if (foreign.isEmpty())
        return;
    // Sets have no fixed order; sorting makes the error name the same entry each time.
    std::sort(foreign.begin(), foreign.end());
    throw Error(QStringLiteral("Le dossier \"%1\" du serveur %2 contient \"%3\", que Kelvora n'y a pas mis: publication "
                               "arrêtée.")
                    .arg(shown_, calls.host(), foreign.first()));
}

void WaitingFolder::sending(const QStringList& paths)
{
    sending_ = true;
    for (const QString& path : paths)
        ours_.insert(path);
}

QStringList WaitingFolder::left(const std::optional<ServerListing>& now, bool known) const
{
    // A known state without a listing means the folder is not there, so nothing is left to record.
    if (!mayBeThere() || (known && !now))
        return {};
    QStringList ours(ours_.begin(), ours_.end());
    std::sort(ours.begin(), ours.end());
    QStringList left{key_ + u'/'};
    for (const QString& path : std::as_const(ours))
        if (!known || now->files.contains(path))
            left.append(key_ + u'/' + path);
    return left;
}
