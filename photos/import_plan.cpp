#include "photos/import_plan.h"

#include "folder/slideshow_folder.h"
#include "photos/import_photo.h"
#include "photos/import_report.h"
#include "photos/imported_name.h"
#include "photos/originals.h"
#include "photos/unreadable_photo.h"
#include "text/path.h"

PhotoImport planPhotoImport(const QString& originalsFolder, const QString& slideshowFolder, bool withComments)
{
    return {originalsFolder, imageFolderOf(slideshowFolder), listOriginals(originalsFolder), importBox(withComments)};
}

QString importOriginal(const PhotoImport& import, int index)
{
    const QString& name = import.originals[index];
    const QString target = joinPath(import.imageFolder, importedName(index, int(import.originals.size()), name));
    try {
        importPhoto(joinPath(import.originalsFolder, name), target, import.box);
    } catch (const UnreadablePhoto& unreadable) {
        return skippedPhotoLine(name, unreadable.message());
    }
    return {};
}
