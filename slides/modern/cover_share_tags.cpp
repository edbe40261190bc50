/*
 * Describes the cover for sharing from the first name in the image list, and probes that one file
 * only. An Error from the probe costs the card its photo, not the tags.
 */
#include "slides/modern/cover_share_tags.h"

#include "folder/slideshow_folder.h"
#include "slides/image_list.h"
#include "slides/modern/modern_show.h"
#include "slides/modern/share_tags.h"
#include "slides/probe/probe.h"
#include "text/error.h"
#include "text/path.h"

#include <optional>

QString coverShareTags(const QString& publicAddress, const QString& title, const QString& slideshowFolder,
                       const QMap<QString, QString>& captions)
{
    if (publicAddress.isEmpty())
        return {};
    const QStringList names = listImageFolder(imageFolderOf(slideshowFolder));
    std::optional<ModernPhoto> first;
    if (!names.isEmpty()) {
        try {
            const Picture picture = probePicture(childPath(imageFolderOf(slideshowFolder), names.first()));
            // Set only once the probe has succeeded, so an Error leaves `first` empty and a null
            // pointer is passed below.
            first = ModernPhoto{names.first(), {}, picture.width, picture.height, false, captions.value(names.first())};
        } catch (const Error&) {
            // Not a picture: "Traiter les images" says why when it meets it.
        }
    }
    return shareTags(publicAddress, coverPageName, title, first ? &*first : nullptr);
}
