#include "photos/photo_library.h"

#include "photos/vips_image.h"
#include "text/error.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// The decoders of the picture kinds the import takes, by libvips class.
constexpr std::array<const char*, 5> photoLoaders{"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadTiff",
                                                  "VipsForeignLoadWebp", "VipsForeignLoadHeif"};

} // namespace

void initPhotoLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("kelvora") != 0)
            throw Error(QStringLiteral("Unable to start libvips"));
        // One thread per picture: the photos themselves are spread over the cores.
        vips_concurrency_set(1);
        // Each file is read once; a cached operation would also keep its file open.
        vips_cache_set_max(0);
        // No other decoder runs, even when a photo's reading is asked for by name.
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : photoLoaders)
            vips_operation_block_set(loader, FALSE);
    });
}

bool isPhotoLoader(const char* nickname)
{
    const GType type = vips_type_find("VipsForeignLoad", nickname);
    return type != 0 && std::any_of(photoLoaders.begin(), photoLoaders.end(), [type](const char* loader) {
               return g_type_is_a(type, g_type_from_name(loader));
           });
}
