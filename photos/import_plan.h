#pragma once

#include "photos/memory_budget.h"
#include "photos/originals.h"
#include "record/slideshow_record.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The settings of the conversion every imported image went through: an
// image converted under other settings is converted again.
QString importConversion();

// The name of the photo at `index` (from 0) of `count` once imported:
// "{NNN}-{stem}.jpg", NNN its position from 001, zero-padded to at least 3
// digits and to the digits of `count`, stem the original's readable name
// without its extension. Code point order of the names is therefore the
// import order, for any count. A stem that would make the name longer than
// `maxBytes` bytes of UTF-8 is cut at a character boundary.
QString importedName(int index, int count, const QString& original, int maxBytes = 255);

// What the import does with one original.
struct PlannedPhoto {
    enum class Step {
        Convert, // converted and written as `target`
        Keep,    // unchanged since an earlier import, whose image is kept (renamed to `target` if need be)
        Skip,    // not imported, for `reason`
    };
    Original original;
    QString target; // its file name in the image folder
    FileStamp source;
    Step step = Step::Convert;
    QString reason;
};

// An import of the photos of a folder of originals into a slideshow's
// image folder, fixed before it runs. The image folder ends up holding one
// image per imported original, in import order, and whatever the user put
// there: images an earlier import wrote that no original matches any more
// are removed, and no file the import did not write is replaced.
struct PhotoImport {
    QString originalsFolder;
    QString slideshowFolder;
    QString imageFolder; // "{DIR}/images_h810"
    QSize box;           // importBox()
    // The images again at twice the density, each under the name of its
    // image, for the modern presentation. Whatever the presentation, the
    // ones the import wrote follow their images: renamed with them, removed
    // with them, so that none is ever shown for another photo.
    QString doubleFolder; // "{DIR}/images_h1620"
    // The modern presentation: each converted photo is also written at
    // doubleBox(), and a kept one that lacks it gets it. The classic pages
    // name no such image, and their import writes none.
    bool withDouble = false;
    QList<PlannedPhoto> photos;
    // When the folder of originals is the image folder itself, nothing is
    // planned: its photos would be converted over one another.
    bool originalsAreImages = false;

    // The slideshow's record as the plan read it, with only the images that
    // are still the import's; nothing is written into a record that could
    // not be read. The import changes the record on disk, never writes this
    // copy back: what another window wrote meanwhile stays.
    SlideshowRecord record;
    std::optional<QString> recordError;
    QStringList forgotten;               // images of the record that are no longer the import's
    QStringList stale;                   // earlier images to remove
    QList<QPair<QString, QString>> moves; // earlier images kept under a new number
    // Images at twice the density the import wrote whose image is no longer
    // the import's (removed, or replaced by the user): removed, with the
    // stamps they were written with.
    QMap<QString, FileStamp> orphanDoubles;
    // Images of the record whose image at twice the density is no longer
    // the one the import wrote: the record forgets it.
    QStringList forgottenDoubles;

    // The memory the decodes of all workers share.
    std::shared_ptr<DecodeBudget> budget;

    int count() const { return int(photos.size()); }
};

// Plans the import; reads the folders and the record, writes nothing.
// `withDouble`: the slideshow shows the modern presentation (PhotoImport::withDouble).
PhotoImport planPhotoImport(const QString& originalsFolder, const QString& slideshowFolder, bool withComments,
                            bool withDouble = false);

// Makes the image folder ready for the conversions: removes the stale
// images, renames the kept ones, and changes the record to match, their
// captions following them. The images at twice the density follow theirs;
// one that cannot take its image's new name from a file the import did not
// write is removed instead. In the modern presentation the folder of those
// images is made when missing.
// Throws Error when a kept image cannot be renamed or the record written
// (Unable to create file "{DIR}/.kelvora.json" for a slideshow folder that
// is not there).
void prepareImageFolder(PhotoImport& import);

// What became of one photo.
struct ImportedPhoto {
    QString skippedLine; // the report line of a photo that was skipped, or empty
    std::optional<ImportedImage> image; // the image written, as the record has it
};

// Converts the photo at `index` of a prepared import (a kept or skipped one
// costs nothing). Callable from any thread. The image is written under a
// hidden name, noted in the record's journal with its stamp and the caption
// its original carries (taken unless the image has one already: the user's,
// or one kept from an earlier import), and only then given its name, which
// it never takes from a file that has it meanwhile: so whenever the program
// stops, the image under that name is the import's exactly when the record
// says so. `cancelled` is polled while the photo waits for its memory, and
// may be empty.
// In the modern presentation the photo is also written at twice the
// density, from the same decode, and the smaller image reduced from it;
// that image is written the same way, noted with the other, and takes its
// name only after it, and only when no file has it: a file of that name the
// import did not write stays, and the photo is imported without it. A kept
// photo whose image at twice the density is missing gets one.
// Throws FileWriteError for an image folder or a record that cannot be
// written or a full disk, which stops the import, and DecodeCancelled; any
// other failure skips the photo.
ImportedPhoto importOriginal(const PhotoImport& import, int index, const std::function<bool()>& cancelled = {});

// Folds into the record what the import noted, however it ended, and
// forgets the images, at either density, that were to be written and are
// not there.
// Throws the errors of updateRecord().
void saveImportRecord(const PhotoImport& import);

// Puts on disk what the import wrote: its images, their names in the image
// folder and the record, waiting for nothing else written on that disk.
// Throws Error "Stream write error" when the system reports it could not.
void putImportOnDisk(const PhotoImport& import);
