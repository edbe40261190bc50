#pragma once

#include "photos/memory_budget.h"
#include "photos/originals.h"
#include "record/slideshow_record.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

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

// The paths of the image `name` in the plan's image folder and in its
// folder of images at twice the density, as the system takes them.
QByteArray imagePath(const PhotoImport& import, const QString& name);
QByteArray doublePath(const PhotoImport& import, const QString& name);

// Whether the image at twice the density of `name` is still the very file
// an earlier import wrote with `written`. A name alone proves nothing:
// whatever took it after a crash may be the user's.
bool isDoubleStillOurs(const PhotoImport& import, const QString& name, const FileStamp& written);

// Whether a kept photo is to get its image at twice the density: the
// modern presentation shows it, and the import wrote none that it still has.
bool lacksDouble(const PhotoImport& import, const PlannedPhoto& photo);
