#include "publish/publication_plan.h"

#include "folder/slideshow_folder.h"
#include "text/path.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>

#include <openssl/evp.h>

namespace {

// Streams a file through the hash, a block at a time; OpenSSL's hash uses
// the processor's SHA instructions, several times faster than a portable one.
QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 read; (read = file.read(block.data(), block.size())) > 0;)
        EVP_DigestUpdate(context.get(), block.constData(), size_t(read));
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(digest.data()), &size);
    digest.truncate(size);
    return digest;
}

void addFile(QList<PublishedFile>& files, const QString& folder, const QString& path,
             const QMap<QString, PublishedDigest>& known)
{
    const QString full = folder + u'/' + path;
    if (!QFileInfo(full).isFile())
        return;
    const FileStamp stamp = fileStampOf(QFile::encodeName(full));
    const auto digest = known.constFind(path);
    const bool same = digest != known.constEnd() && digest->size == stamp.size && digest->localModified == stamp.modified;
    files.append({path, stamp.size, same ? digest->sha256 : sha256Of(full), stamp.modified});
}

bool sameContent(const PublishedFile& a, const PublishedFile& b)
{
    return a.size == b.size && a.sha256 == b.sha256;
}

} // namespace

const QStringList& publishedFolders()
{
    static const QStringList folders{imageFolderName, doubleImageFolderName, thumbnailFolderName};
    return folders;
}

QList<PublishedFile> slideshowFiles(const QString& slideshowFolder, const QString& zipName,
                                    const QMap<QString, PublishedDigest>& known,
                                    const std::optional<QStringList>& modernPhotoPages)
{
    if (slideshowFolder.isEmpty())
        return {};
    QList<PublishedFile> files;
    const QStringList folders = modernPhotoPages ? publishedFolders() : QStringList{imageFolderName};
    for (const QString& folder : folders)
        for (const QString& name : QDir(joinPath(slideshowFolder, folder)).entryList(QDir::Files, QDir::Name))
            addFile(files, slideshowFolder, folder + u'/' + name, known);
    if (!zipName.isEmpty() && !zipName.startsWith(u'.') && !zipName.contains(u'/'))
        addFile(files, slideshowFolder, zipName, known);

    static const QRegularExpression slidePage(QStringLiteral("^(\\d+)(%1|%2)$")
                                                  .arg(QRegularExpression::escape(automaticPageSuffix),
                                                       QRegularExpression::escape(manualPageSuffix)));
    if (modernPhotoPages) {
        for (const QString& name : {viewerScriptName, viewerStyleName})
            addFile(files, slideshowFolder, name, known);
        for (const QString& name : *modernPhotoPages)
            if (!name.startsWith(u'.') && !name.contains(u'/') && name.endsWith(QStringLiteral(".html"))
                && !slidePage.match(name).hasMatch() && name != overviewPageName && name != coverPageName)
                addFile(files, slideshowFolder, name, known);
        addFile(files, slideshowFolder, overviewPageName, known);
    } else {
        // The slide pages in the order of their numbers, each image's two together.
        QList<QPair<qint64, QString>> pages;
        for (const QString& name : QDir(slideshowFolder).entryList(QDir::Files)) {
            const QRegularExpressionMatch match = slidePage.match(name);
            if (match.hasMatch())
                pages.append({match.captured(1).toLongLong(), name});
        }
        std::sort(pages.begin(), pages.end());
        for (const auto& [number, name] : std::as_const(pages))
            addFile(files, slideshowFolder, name, known);
    }
    addFile(files, slideshowFolder, coverPageName, known);
    return files;
}

PublicationPlan planPublication(const QList<PublishedFile>& files, const QList<PublishedFile>& published,
                                const QStringList& onServer)
{
    PublicationPlan plan;
    QHash<QString, PublishedFile> publishedAt;
    for (const PublishedFile& file : published)
        publishedAt.insert(file.path, file);
    const QSet<QString> server(onServer.begin(), onServer.end());
    QSet<QString> wanted;
    for (const PublishedFile& file : files)
        wanted.insert(file.path);

    // Published files the slideshow no longer has under their name, by
    // content: each may be renamed once to a file that needs that content.
    QMultiHash<QByteArray, QString> movable;
    for (const PublishedFile& file : published)
        if (!wanted.contains(file.path) && server.contains(file.path))
            movable.insert(file.sha256, file.path);

    for (const PublishedFile& file : files) {
        const auto earlier = publishedAt.constFind(file.path);
        if (earlier != publishedAt.constEnd() && sameContent(*earlier, file) && server.contains(file.path)) {
            ++plan.unchanged;
            continue;
        }
        if (const auto from = movable.constFind(file.sha256); from != movable.constEnd() && !server.contains(file.path)) {
            plan.moves.append({*from, file.path});
            movable.erase(from);
            continue;
        }
        if (server.contains(file.path) && !publishedAt.contains(file.path))
            plan.clashes.append(file.path);
        plan.send.append(file);
    }
    for (const PublishedFile& file : published)
        if (!wanted.contains(file.path) && server.contains(file.path) &&
            std::none_of(plan.moves.begin(), plan.moves.end(), [&](const auto& move) { return move.first == file.path; }))
            plan.remove.append(file.path);
    return plan;
}
