#include "photos/originals_zip.h"

#include "photos/gps_position.h"
#include "photos/originals.h"
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <zip.h>

#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr zip_int64_t wholeFile = -1;

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// What libzip's callbacks report to while the archive is written.
struct Writing {
    const std::function<void(int, int)>& progress;
    const std::function<bool()>& cancelled;
    int count = 0;
    int done = 0; // photos written; the one being written when a read fails
};

void onProgress(zip_t*, double fraction, void* state)
{
    Writing& writing = *static_cast<Writing*>(state);
    // libzip's fraction grows by one count-th per entry; the epsilon keeps
    // an entry's end from rounding to the one before.
    const int done = int(std::floor(fraction * writing.count + 1e-6));
    if (done > writing.done) {
        writing.done = done;
        // Packing is the second half of the steps, after the scan.
        if (writing.progress)
            writing.progress(writing.count + done, 2 * writing.count);
    }
}

int onCancel(zip_t*, void* state)
{
    const Writing& writing = *static_cast<const Writing*>(state);
    return writing.cancelled && writing.cancelled() ? 1 : 0;
}

// A hidden name beside `target`, free when it is handed out, under which
// libzip writes the archive, so that its stamp is taken before the archive
// takes its own name.
QByteArray hiddenNameBeside(const QString& target)
{
    QByteArray name = QFile::encodeName(QFileInfo(target).path()) + "/.kelvora-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw unableToCreateFile(target);
    ::close(fd);
    // libzip writes a file of its own and renames it to this name; one left
    // there would give the archive its mode, readable by the user alone.
    ::unlink(name.constData());
    return name;
}

ZipPtr openArchive(const QByteArray& path, const QString& target)
{
    int code = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
        throw unableToCreateFile(target);
    return ZipPtr(archive);
}

// The written archive given its name, its stamp taken first. It replaces
// only `replaceable`, what had the name when the archive was asked for,
// and takes that file's mode, as libzip keeps it: a file that took the
// name meanwhile, or that took the place of the one to replace, stays as
// it is, and the archive goes.
FileStamp putInPlace(const QByteArray& hidden, const QString& target, const FileStamp& replaceable)
{
    const QByteArray path = QFile::encodeName(target);
    const FileStamp written = linkStampOf(hidden);
    const FileStamp there = linkStampOf(path);
    bool placed = false;
    if (!there.exists()) {
        placed = renameToFreeName(hidden, path) == 0;
    } else if (replaceable.isSameFile(there)) {
        struct stat earlier {};
        if (::stat(path.constData(), &earlier) == 0 && S_ISREG(earlier.st_mode))
            ::chmod(hidden.constData(), earlier.st_mode & 07777);
        placed = ::rename(hidden.constData(), path.constData()) == 0;
    }
    if (!placed) {
        ::unlink(hidden.constData());
        throw unableToCreateFile(target);
    }
    return written;
}

void addStored(zip_t* archive, const QByteArray& path, const QString& name)
{
    zip_source_t* source = zip_source_file(archive, path.constData(), 0, wholeFile);
    if (source == nullptr)
        throw unableToOpenFile(QFile::decodeName(path));
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw unableToOpenFile(QFile::decodeName(path));
    }
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

} // namespace

void checkZipName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u".." ||
        !name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("Nom de fichier ZIP invalide: \"%1\"").arg(name));
}

OriginalsZip zipOriginals(const QString& originalsFolder, const QString& slideshowFolder, const QString& zipName,
                          const FileStamp& replaceable, const std::function<void(int done, int count)>& progress,
                          const std::function<bool()>& cancelled)
{
    checkZipName(zipName);
    const QString target = slideshowFilePath(slideshowFolder, zipName);
    const QList<Original> originals = listOriginals(originalsFolder);
    if (originals.isEmpty())
        throw Error(QStringLiteral("Aucune photo à importer dans \"%1\"").arg(originalsFolder));
    QList<QByteArray> paths;
    for (const Original& original : originals)
        paths.append(originalPath(originalsFolder, original));
    // The archive would replace the photo it names, through a link or a
    // second name, then pack itself: the same file is the same device and inode.
    struct stat existing {};
    if (::stat(QFile::encodeName(target).constData(), &existing) == 0)
        for (const QByteArray& path : std::as_const(paths)) {
            struct stat photo {};
            if (::stat(path.constData(), &photo) == 0 && photo.st_dev == existing.st_dev &&
                photo.st_ino == existing.st_ino)
                throw Error(QStringLiteral("Nom de fichier ZIP invalide: \"%1\"").arg(zipName));
        }

    OriginalsZip result;
    result.photos = int(originals.size());
    // The GPS scan counts as the first half of the steps: one per photo
    // scanned, then one per photo packed.
    int scanned = 0;
    if (progress)
        progress(scanned, 2 * result.photos);
    for (const QByteArray& path : std::as_const(paths)) {
        if (cancelled && cancelled()) {
            result.cancelled = true;
            return result;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw unableToOpenFile(QFile::decodeName(path));
        ::close(fd);
        result.withGps += hasGpsPosition(path) ? 1 : 0;
        if (progress)
            progress(++scanned, 2 * result.photos);
    }

    Writing writing{progress, cancelled, result.photos};
    const QByteArray hidden = hiddenNameBeside(target);
    ZipPtr archive = openArchive(hidden, target);
    for (qsizetype i = 0; i < originals.size(); ++i)
        addStored(archive.get(), paths[i], originals[i].name);
    zip_register_progress_callback_with_state(archive.get(), 0.0, onProgress, nullptr, &writing);
    zip_register_cancel_callback_with_state(archive.get(), onCancel, nullptr, &writing);
    if (zip_close(archive.get()) == 0) {
        archive.release(); // zip_close() freed it
        result.written = putInPlace(hidden, target, replaceable);
        return result;
    }
    switch (zip_error_code_zip(zip_get_error(archive.get()))) {
    case ZIP_ER_CANCELLED:
        result.cancelled = true;
        return result;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_CHANGED:
        throw unableToOpenFile(QFile::decodeName(paths[std::min(writing.done, result.photos - 1)]));
    case ZIP_ER_WRITE:
        throw streamWriteError();
    default:
        throw unableToCreateFile(target);
    }
}

bool zipNameTakenByAnotherFile(const QString& slideshowFolder, const QString& zipName, const SlideshowRecord& record)
{
    if (slideshowFolder.isEmpty())
        return false;
    const FileStamp now = linkStampOf(QFile::encodeName(joinPath(slideshowFolder, zipName)));
    return now.exists() && !record.archives.value(zipName).isSameFile(now);
}
