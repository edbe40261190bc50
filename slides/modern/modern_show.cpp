/*
 * Builds the alt, src and srcset values that the page builders write into their tags.
 */
#include "slides/modern/modern_show.h"

#include "folder/slideshow_folder.h"
#include "text/html_text.h"

QString photoAlt(const ModernPhoto& photo)
{
    const QString caption = captionOnOneLine(photo.caption);
    return caption.isEmpty() ? htmlEscaped(photo.imageName) : caption;
}

QString photoSource(const ModernPhoto& photo)
{
    return imageFolderName + u'/' + urlPathSegment(photo.imageName);
}

QString photoSourceSet(const ModernPhoto& photo)
{
    if (!photo.hasDouble)
        return {};
    // The 2x width is doubled in 64 bits, so that a width above half of int's range does not
    // overflow.
    return photoSource(photo) + u' ' + QString::number(photo.width) + QStringLiteral("w, ") + doubleImageFolderName
        + u'/' + urlPathSegment(photo.imageName) + u' ' + QString::number(2 * qint64(photo.width)) + u'w';
}
