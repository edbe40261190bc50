// libjpeg reports fatal errors through a callback that must not return, so
// they leave by longjmp. The functions holding a setjmp are kept to C: no
// object with a destructor lives in them or in anything they call, and no
// local changed after setjmp is read after the jump.
#include "photos/jpeg_fit.h"

#include "photos/file_bytes.h"
#include "photos/lanczos_fit.h"
#include "photos/unreadable_photo.h"


#include <csetjmp>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// What the filter is left to reduce by, at the least, after the decode's
// own reduction: below that the DCT's reduction shows through the filter's
// look (a grey level and more on fine detail).
constexpr double leftToFilter = 1.5;

// What libjpeg and its callbacks share for one decoding.
struct JpegSession {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failure{};
    bool created = false;
    ~JpegSession()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

JpegSession& sessionOf(j_common_ptr info)
{
    return *static_cast<JpegSession*>(info->client_data);
}

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(sessionOf(info).failure, 1);
}

// A picture cut short fails; other warnings (damaged data libjpeg gets past,
// a picture whose data ends before its declared size) do not, as libvips
// reads them.
void warnOnCut(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        std::longjmp(sessionOf(info).failure, 1);
}

// The reduction (8 for 1/8) whose decoded picture still covers `fit`
// leftToFilter times, both ways.
unsigned reductionFor(const jpeg_decompress_struct& info, QSize fit)
{
    for (unsigned reduction : {8u, 4u, 2u}) {
        const double width = (info.image_width + reduction - 1) / reduction;
        const double height = (info.image_height + reduction - 1) / reduction;
        if (width >= leftToFilter * fit.width() && height >= leftToFilter * fit.height())
            return reduction;
    }
    return 1;
}

// Reads the header and starts decompressing, to four bytes a pixel. False
// when libjpeg fails; `taken` false when the picture is not one of those
// decoded here.
bool start(JpegSession& session, const QByteArray& bytes, QSize fit, bool& taken)
{
    jpeg_decompress_struct& info = session.info;
    if (setjmp(session.failure))
        return false;
    jpeg_create_decompress(&info);
    session.created = true;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    taken = (info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)) ||
            (info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE);
    if (!taken)
        return true;
    info.out_color_space = JCS_EXT_RGBX;
    info.scale_num = 1;
    info.scale_denom = reductionFor(info, fit);
    jpeg_start_decompress(&info);
    return true;
}

bool readRows(JpegSession& session, unsigned char* row, LanczosFit& fit)
{
    jpeg_decompress_struct& info = session.info;
    if (setjmp(session.failure))
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        fit.addRow(row);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The whole file; empty when it cannot be read.
QByteArray wholeFile(const QByteArray& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_size > 0) {
        bytes.resize(qsizetype(status.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    close(fd);
    return bytes;
}

UnreadablePhoto damaged()
{
    return UnreadablePhoto(QStringLiteral("image endommagée"));
}

} // namespace

std::optional<RgbPixels> fittedJpeg(const QByteArray& path, QSize fit)
{
    const QByteArray bytes = wholeFile(path);
    if (bytes.isEmpty())
        throw UnreadablePhoto(QStringLiteral("fichier illisible"));
    JpegSession session;
    session.info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = fail;
    session.errors.emit_message = warnOnCut;
    session.info.client_data = &session;
    bool taken = false;
    if (!start(session, bytes, fit, taken))
        throw damaged();
    if (!taken)
        return std::nullopt;
    const QSize decoded(int(session.info.output_width), int(session.info.output_height));
    if (fit.width() > decoded.width() || fit.height() > decoded.height())
        return std::nullopt; // never enlarged: libvips has the last word on such a size
    LanczosFit fitting(decoded, fit);
    const auto row = std::make_unique_for_overwrite<unsigned char[]>(std::size_t(decoded.width()) * 4);
    if (!readRows(session, row.get(), fitting))
        throw damaged();
    return RgbPixels{fit, fitting.pixels()};
}
