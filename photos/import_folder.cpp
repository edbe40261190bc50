#include "photos/import_folder.h"

#include "record/slideshow_record.h"
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <unistd.h>

namespace {

// Removes the image at twice the density of `name` when it is still the
// one written with `written`.
void removeDouble(const PhotoImport& import, const QString& name, const FileStamp& written)
{
    if (isDoubleStillOurs(import, name, written))
        ::unlink(doublePath(import, name).constData());
}

// What the preparation did to the image folder, for the record.
struct FolderChanges {
    QHash<QString, QByteArray> removed;    // stale images removed, with their originals' names
    QList<QPair<QString, QString>> renamed; // in the order they were done
};

// A kept image moves once its new name is free; a ring of images that take
// each other's names is broken through a temporary name. Each rename done is
// added to `renamed` as soon as it is.
void moveKeptImages(PhotoImport& import, QList<QPair<QString, QString>>& renamed)
{
    QList<QPair<QString, QString>> moves = import.moves;
    const auto rename = [&](const QString& from, const QString& to) {
        if (renameToFreeName(imagePath(import, from), imagePath(import, to)) != 0)
            throw unableToCreateFile(joinPath(import.imageFolder, to));
        ImportedImage image = import.record.imported.take(from);
        // Its image at twice the density goes with it at once, so that no
        // other photo's image ever has it. Held by a file the import did not
        // write, the new name is left to that file, and the image, which
        // would show another photo under its old one, is removed.
        if (image.doubleWritten.exists() && renameToFreeName(doublePath(import, from), doublePath(import, to)) != 0) {
            ::unlink(doublePath(import, from).constData());
            image.doubleWritten = {};
        }
        import.record.imported.insert(to, image);
        renamed.append({from, to});
    };
    int parked = 0;
    while (!moves.isEmpty()) {
        const auto free = std::find_if(moves.begin(), moves.end(), [&](const auto& move) {
            return !linkStampOf(imagePath(import, move.second)).exists();
        });
        if (free != moves.end()) {
            rename(free->first, free->second);
            moves.erase(free);
            continue;
        }
        // None is free: a move whose image holds another's target is parked
        // under a hidden name, which frees that target. When no image does,
        // the targets are held by files the import did not write (put there
        // since it was planned), and the moves cannot be made.
        const auto blocking = std::find_if(moves.begin(), moves.end(), [&](const auto& move) {
            return std::any_of(moves.begin(), moves.end(), [&](const auto& other) { return other.second == move.first; });
        });
        if (blocking == moves.end())
            throw unableToCreateFile(joinPath(import.imageFolder, moves.front().second));
        QString temporary;
        do
            temporary = QStringLiteral(".kelvora-move-%1").arg(++parked);
        while (linkStampOf(imagePath(import, temporary)).exists());
        rename(blocking->first, temporary);
        blocking->first = temporary;
    }
}

// Changes the record as it is on disk now as the preparation changed the
// folder: the import's own entries of the names it touched as it knows them,
// the captions as they are now, each following its image.
void recordChanges(const PhotoImport& import, const FolderChanges& changes)
{
    if (import.recordError)
        return;
    QSet<QString> touched(import.forgotten.begin(), import.forgotten.end());
    touched.unite(QSet<QString>(import.forgottenDoubles.begin(), import.forgottenDoubles.end()));
    for (auto removed = changes.removed.begin(); removed != changes.removed.end(); ++removed)
        touched.insert(removed.key());
    for (const auto& [from, to] : changes.renamed)
        touched.unite({from, to});
    updateRecord(import.slideshowFolder, [&](SlideshowRecord& record) {
        for (const QString& name : std::as_const(touched))
            if (import.record.imported.contains(name))
                record.imported.insert(name, import.record.imported.value(name));
            else
                record.imported.remove(name);
        // The caption of an image about to be converted again (its original
        // changed) goes to its new image.
        QHash<QByteArray, QString> captionOfOriginal;
        for (auto removed = changes.removed.begin(); removed != changes.removed.end(); ++removed)
            if (record.captions.contains(removed.key()))
                captionOfOriginal.insert(removed.value(), record.captions.take(removed.key()));
        // A caption follows its image, not its number.
        for (const auto& [from, to] : changes.renamed)
            if (record.captions.contains(from))
                record.captions.insert(to, record.captions.take(from));
            else
                record.captions.remove(to);
        for (const PlannedPhoto& photo : import.photos)
            if (photo.step == PlannedPhoto::Step::Convert && captionOfOriginal.contains(photo.original.fileName) &&
                !record.captions.contains(photo.target))
                record.captions.insert(photo.target, captionOfOriginal.value(photo.original.fileName));
    });
}

} // namespace

void prepareImageFolder(PhotoImport& import)
{
    if (import.count() == 0)
        return;
    if (!QFileInfo(import.slideshowFolder).isDir())
        throw unableToCreateFile(recordPath(import.slideshowFolder));
    if (import.withDouble)
        QDir().mkdir(import.doubleFolder);
    FolderChanges changes;
    for (const QString& name : std::as_const(import.stale))
        if (::unlink(imagePath(import, name).constData()) == 0 || errno == ENOENT) {
            const ImportedImage image = import.record.imported.take(name);
            removeDouble(import, name, image.doubleWritten);
            changes.removed.insert(name, image.originalFileName);
        }
    for (auto orphan = import.orphanDoubles.begin(); orphan != import.orphanDoubles.end(); ++orphan)
        removeDouble(import, orphan.key(), orphan.value());
    std::exception_ptr failure;
    try {
        moveKeptImages(import, changes.renamed);
    } catch (...) {
        failure = std::current_exception();
    }
    // What was done is recorded, even when a move failed part way.
    recordChanges(import, changes);
    if (failure)
        std::rethrow_exception(failure);
}

void saveImportRecord(const PhotoImport& import)
{
    // An import that wrote nothing noted nothing, and the preparation wrote
    // what it changed.
    const bool wrote = std::any_of(import.photos.begin(), import.photos.end(), [&](const PlannedPhoto& photo) {
        return photo.step == PlannedPhoto::Step::Convert || (photo.step == PlannedPhoto::Step::Keep && lacksDouble(import, photo));
    });
    if (!wrote || import.recordError)
        return;
    updateRecord(import.slideshowFolder, [&](SlideshowRecord& record) {
        for (const PlannedPhoto& photo : import.photos) {
            const auto image = record.imported.find(photo.target);
            if (photo.step == PlannedPhoto::Step::Skip || image == record.imported.end())
                continue;
            if (photo.step == PlannedPhoto::Step::Convert &&
                !image->written.isSameFile(linkStampOf(imagePath(import, photo.target)))) {
                record.imported.erase(image);
                continue;
            }
            if (image->doubleWritten.exists() && !isDoubleStillOurs(import, photo.target, image->doubleWritten))
                image->doubleWritten = {};
        }
    });
}

void putImportOnDisk(const PhotoImport& import)
{
    if (import.count() == 0)
        return;
    QList<QByteArray> images{QFile::encodeName(recordPath(import.slideshowFolder))};
    for (const PlannedPhoto& photo : import.photos) {
        if (photo.step == PlannedPhoto::Step::Convert)
            images.append(imagePath(import, photo.target));
        if (photo.step == PlannedPhoto::Step::Convert || (photo.step == PlannedPhoto::Step::Keep && lacksDouble(import, photo)))
            if (import.withDouble)
                images.append(doublePath(import, photo.target));
    }
    QList<QByteArray> folders{QFile::encodeName(import.imageFolder), QFile::encodeName(import.slideshowFolder)};
    if (import.withDouble)
        folders.append(QFile::encodeName(import.doubleFolder));
    putOnDisk(images, folders);
}
