#include "photos/picture_header.h"

#include "photos/photo_library.h"
#include "photos/unreadable_photo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VipsImagePtr openPictureHeader(const QByteArray& name)
{
    initPhotoLibrary();
    // Without O_NONBLOCK a named pipe under a photo's name would hold the
    // worker until something writes to it; only a regular file is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw UnreadablePhoto(QStringLiteral("fichier illisible"));
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (!regular)
        throw UnreadablePhoto(QStringLiteral("fichier illisible"));
    const char* loader = vips_foreign_find_load(name.constData());
    if (loader == nullptr || !isPhotoLoader(loader))
        throw UnreadablePhoto(QStringLiteral("format d'image non reconnu"));
    VipsImage* image = vips_image_new_from_file(name.constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (image == nullptr)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    return VipsImagePtr(image);
}
