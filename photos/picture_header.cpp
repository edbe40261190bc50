#include "photos/picture_header.h"

#include "photos/photo_library.h"
#include "photos/unreadable_photo.h"

#include <fcntl.h>
#include <unistd.h>

VipsImagePtr openPictureHeader(const QByteArray& name)
{
    initPhotoLibrary();
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw UnreadablePhoto(QStringLiteral("fichier illisible"));
    ::close(fd);
    const char* loader = vips_foreign_find_load(name.constData());
    if (loader == nullptr || !isPhotoLoader(loader))
        throw UnreadablePhoto(QStringLiteral("format d'image non reconnu"));
    VipsImage* image = vips_image_new_from_file(name.constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (image == nullptr)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    return VipsImagePtr(image);
}
