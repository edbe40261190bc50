// The functions holding a setjmp are kept to C, as photos/jpeg_failure.h says.
#include "photos/jpeg_fit.h"

#include "photos/file_bytes.h"
#include "photos/jpeg_failure.h"
#include "photos/lanczos_fit.h"
#include "photos/unreadable_photo.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// What the filter is left to reduce by, at the least, after the decode's
// own reduction: below that the DCT's reduction shows through (a 1/4
// decode of a 6000 x 4000 photo into 1200 x 800 loses a dB of PSNR).
constexpr double leftToFilter = 1.5;

// Rows asked of libjpeg at once.
constexpr int rowsAtOnce = 8;

// What libjpeg and its callbacks share for one decoding.
struct JpegSession {
    jpeg_decompress_struct info{};
    JpegFailure failure;
    bool created = false;
    ~JpegSession()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Reads the header and starts decompressing, to three bytes a pixel. False
// when libjpeg fails; `taken` false when the picture is not one decoded here.
bool start(JpegSession& session, const QByteArray& bytes, QSize fit, bool& taken)
{
    jpeg_decompress_struct& info = session.info;
    if (setjmp(session.failure.jump))
        return false;
    jpeg_create_decompress(&info);
    session.created = true;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    taken = (info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)) ||
            (info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE);
    if (!taken)
        return true;
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = jpegReductionFor(QSize(int(info.image_width), int(info.image_height)), fit);
    jpeg_start_decompress(&info);
    return true;
}

// Decodes each group of rows straight where the filter holds them.
bool readRows(JpegSession& session, LanczosFit& fit)
{
    jpeg_decompress_struct& info = session.info;
    if (setjmp(session.failure.jump))
        return false;
    JSAMPROW pointers[rowsAtOnce];
    while (info.output_scanline < info.output_height) {
        for (int i = 0; i < rowsAtOnce; ++i)
            pointers[i] = fit.inputRow(i);
        const JDIMENSION read = jpeg_read_scanlines(&info, pointers, rowsAtOnce);
        if (read == 0)
            return false;
        fit.addRows(int(read));
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

unsigned jpegReductionFor(QSize stored, QSize fit)
{
    for (const unsigned reduction : {8u, 4u, 2u}) {
        const double width = (unsigned(stored.width()) + reduction - 1) / reduction;
        const double height = (unsigned(stored.height()) + reduction - 1) / reduction;
        if (width >= leftToFilter * fit.width() && height >= leftToFilter * fit.height())
            return reduction;
    }
    return 1;
}

QSize thumbnailSize(QSize stored, bool turned, QSize box)
{
    const QSize target = turned ? box.transposed() : box;
    // Both ways by the larger shrink, never below one.
    const auto shrinkOf = [&](int width, int height) {
        return std::max({1.0, double(width) / target.width(), double(height) / target.height()});
    };
    // libvips decodes a JPEG at 1/2, 1/4 or 1/8 first for shrinks of 4, 8
    // or 16 and more, each side rounded down, and shrinks from there.
    const double total = shrinkOf(stored.width(), stored.height());
    const int onLoad = total >= 16 ? 8 : total >= 8 ? 4 : total >= 4 ? 2 : 1;
    const int width = stored.width() / onLoad, height = stored.height() / onLoad;
    const double shrink = 1.0 / (1.0 / shrinkOf(width, height));
    return {std::max(1, int(width / shrink + 0.5)), std::max(1, int(height / shrink + 0.5))};
}

std::optional<std::vector<unsigned char>> fittedJpeg(const QByteArray& path, QSize fit)
{
    const std::optional<QByteArray> bytes = wholeRegularFile(path);
    if (!bytes)
        throw UnreadablePhoto(QStringLiteral("fichier illisible"));
    JpegSession session;
    catchJpegFailures(reinterpret_cast<j_common_ptr>(&session.info), session.failure);
    bool taken = false;
    if (!start(session, *bytes, fit, taken))
        throw damagedJpeg();
    if (!taken)
        return std::nullopt;
    const jpeg_decompress_struct& info = session.info;
    const QSize decoded(int(info.output_width), int(info.output_height));
    if (fit.width() > decoded.width() || fit.height() > decoded.height())
        return std::nullopt;
    const double reduction = double(info.scale_denom);
    LanczosFit fitting(decoded, fit, int(info.image_width) / reduction / fit.width(),
                       int(info.image_height) / reduction / fit.height(), rowsAtOnce);
    if (!readRows(session, fitting))
        throw damagedJpeg();
    return std::move(fitting.pixels());
}
