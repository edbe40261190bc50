/*
 * Turns a file name into a libvips image in steps, from regular file to accepted loader to opened
 * header, each failure throwing its own reason; a second function tells JPEGs by the loader name
 * libvips recorded in that image.
 */
#include "photos/picture_header.h"

#include "photos/file_bytes.h"
#include "photos/photo_library.h"
#include "photos/unreadable_photo.h"

#include <cstring>
#include <unistd.h>

VipsImagePtr openPictureHeader(const QByteArray& name)
{
    initPhotoLibrary();
    // Only a regular file is read: a folder or a named pipe under a photo's name is none.
    const int fd = openRegularFile(name);
    if (fd < 0)
        throw UnreadablePhoto(QStringLiteral("fichier illisible"));
    ::close(fd);
    const char* loader = vips_foreign_find_load(name.constData());
    if (loader == nullptr || !isPhotoLoader(loader))
        throw UnreadablePhoto(QStringLiteral("format d'image non reconnu"));
    // Sequential access means whoever later decodes pixels from this image must read them top to
    // bottom.
    VipsImage* image = vips_image_new_from_file(name.constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (image == nullptr)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    return VipsImagePtr(image);
}

bool isJpegHeader(VipsImage* header)
{
    const char* loader = nullptr;
    // Asking for the type first keeps a missing field from adding to libvips' error buffer.
    // Comparing eight characters accepts variants too, such as "jpegload_buffer", but not
    // "jp2kload".
    return vips_image_get_typeof(header, VIPS_META_LOADER) != 0 &&
           vips_image_get_string(header, VIPS_META_LOADER, &loader) == 0 && loader != nullptr &&
           std::strncmp(loader, "jpegload", 8) == 0;
}
