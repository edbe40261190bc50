#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// An import of the photos of a folder of originals into a slideshow's
// image folder, fixed before it runs.
struct PhotoImport {
    QString originalsFolder;
    QString imageFolder;   // "{DIR}/images_h810"
    QStringList originals; // listOriginals(), in import order
    QSize box;             // importBox()
};

PhotoImport planPhotoImport(const QString& originalsFolder, const QString& slideshowFolder, bool withComments);

// Imports the photo at `index` of the plan as importedName() in the image
// folder. Returns the report line of a photo that is skipped because it
// cannot be read, or an empty text. Callable from any thread.
// Throws the errors of replaceFile() for a target that cannot be written.
QString importOriginal(const PhotoImport& import, int index);
