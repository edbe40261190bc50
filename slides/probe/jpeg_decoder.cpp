// JPEG through libjpeg, decoded at the smallest DCT scale that still covers
// the preview and reduced row by row: no full-size buffer is ever made. The
// file is read in chunks of 256 KiB; besides them libjpeg holds at most
// jpegMemoryLimit.
//
// libjpeg reports fatal errors through a callback that must not return, so
// they leave by longjmp. The functions holding a setjmp are kept to C: no
// object with a destructor lives in them or in anything they call, and no
// local changed after setjmp is read after the jump.
#include "slides/probe/area_reducer.h"
#include "slides/probe/decoders.h"
#include "slides/probe/preview_reducer.h"
#include "slides/probe/preview_size.h"
#include "text/error.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg's working memory, past which it fails instead of growing. Only a
// progressive (or multi-scan) picture needs memory that grows with its
// size, for its whole-image coefficients: 6000 x 4000 in 4:2:0 takes 74 MB.
constexpr long jpegMemoryLimit = 256L * 1024 * 1024;
// A progressive picture needs about ten scans; thousands only make
// decoding slow, since each one walks the whole coefficient buffer.
constexpr int jpegMaxScans = 1000;

// libjpeg's largest output scale is 8/8, the full size, which always
// covers the preview since the preview is never enlarged.
constexpr unsigned scaleDenominator = 8;

// Large enough that a read costs little beside the decoding of its bytes.
constexpr std::size_t chunkBytes = 256 * 1024;

// Decoded rows handed to a reduction at once.
constexpr JDIMENSION batchBytes = 32 * 1024;

// Pixels written as QRgb words in memory.
constexpr J_COLOR_SPACE rgbOutput = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// What libjpeg and its callbacks share for one decoding.
struct JpegSession {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    jpeg_source_mgr source{};
    const Input& file;
    quint64 offset = 0; // of the next chunk
    std::size_t chunkSize;
    std::unique_ptr<JOCTET[]> chunk;
    std::jmp_buf failure{};
    char message[JMSG_LENGTH_MAX]{};
    JSAMPARRAY rows = nullptr;
    JDIMENSION rowCount = 0;

    explicit JpegSession(const Input& input);
    ~JpegSession() { jpeg_destroy_decompress(&info); } // harmless before creation: info is zeroed
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;
};

JpegSession& sessionOf(j_common_ptr info)
{
    return *static_cast<JpegSession*>(info->client_data);
}

[[noreturn]] void fail(j_common_ptr info)
{
    JpegSession& session = sessionOf(info);
    (*info->err->format_message)(info, session.message);
    std::longjmp(session.failure, 1);
}

// Warnings are no failure: a damaged or truncated picture shows what it
// holds. Trace messages are dropped too.
void ignore(j_common_ptr, int) {}

void limitScans(j_common_ptr info)
{
    const int scan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (scan > jpegMaxScans) {
        JpegSession& session = sessionOf(info);
        std::snprintf(session.message, sizeof session.message, "Scan number %d exceeds maximum scans (%d)", scan,
                      jpegMaxScans);
        std::longjmp(session.failure, 1);
    }
}

// The next chunk of the file. Where the data ends, an end-of-image marker
// is fed, as libjpeg's own sources do, so that a picture cut short (even
// while it is read) shows what it holds at its header's size.
boolean fillChunk(j_decompress_ptr info)
{
    JpegSession& session = sessionOf(reinterpret_cast<j_common_ptr>(info));
    static const JOCTET endOfImage[] = {0xff, JPEG_EOI};
    const std::size_t got = session.file.read(session.offset, session.chunk.get(), session.chunkSize);
    if (got == 0) {
        if (session.offset == 0)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        info->src->next_input_byte = endOfImage;
        info->src->bytes_in_buffer = sizeof endOfImage;
        return TRUE;
    }
    session.offset += got;
    info->src->next_input_byte = session.chunk.get();
    info->src->bytes_in_buffer = got;
    return TRUE;
}

// Data skipped past the chunk at hand is never read.
void skipBytes(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& source = *info->src;
    if (count <= 0)
        return;
    if (std::size_t(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= std::size_t(count);
        return;
    }
    sessionOf(reinterpret_cast<j_common_ptr>(info)).offset += quint64(count) - source.bytes_in_buffer;
    source.bytes_in_buffer = 0;
}

void noSourceWork(j_decompress_ptr) {}

JpegSession::JpegSession(const Input& input)
    : file(input), chunkSize(std::size_t(std::min<quint64>(input.size(), chunkBytes))),
      chunk(std::make_unique_for_overwrite<JOCTET[]>(chunkSize))
{
    info.err = jpeg_std_error(&errors);
    errors.error_exit = fail;
    errors.emit_message = ignore;
    progress.progress_monitor = limitScans;
    source.init_source = noSourceWork;
    source.fill_input_buffer = fillChunk;
    source.skip_input_data = skipBytes;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = noSourceWork;
    info.client_data = this;
}

bool isCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Reads the header and starts decompressing at the smallest scale whose
// output covers the preview in both dimensions, and the size `reduced`
// gives when there is one. False when libjpeg fails.
bool start(JpegSession& session, ReducedSize reduced)
{
    jpeg_decompress_struct& info = session.info;
    if (setjmp(session.failure))
        return false;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = jpegMemoryLimit;
    info.progress = &session.progress;
    info.src = &session.source;
    jpeg_read_header(&info, TRUE);

    // CMYK has no direct conversion to RGB in libjpeg; its rows are converted here.
    info.out_color_space = isCmyk(info.jpeg_color_space) ? JCS_CMYK : rgbOutput;
    QSize cover = previewDrawSize(qint32(info.image_width), qint32(info.image_height));
    if (reduced)
        cover = cover.expandedTo(reduced(int(info.image_width), int(info.image_height)));
    info.scale_denom = scaleDenominator;
    for (info.scale_num = 1; info.scale_num < scaleDenominator; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= JDIMENSION(cover.width()) && info.output_height >= JDIMENSION(cover.height()))
            break;
    }
    jpeg_start_decompress(&info);
    // One row group at a time for the preview alone. A reduction besides
    // it takes batches of about 32 KiB, so that libjpeg's working data and
    // the reducer's each stay in the processor's caches for a batch rather
    // than evicting each other at every row.
    const JDIMENSION group = JDIMENSION(info.rec_outbuf_height);
    session.rowCount = reduced ? std::max(group, batchBytes / (info.output_width * 4) / group * group) : group;
    session.rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             info.output_width * 4, session.rowCount);
    return true;
}

// One CMYK row to QRgb in place. Adobe's encoders, which write most CMYK
// JPEG files and mark them so, store the inks inverted (255 = no ink).
void cmykToRgb(JSAMPLE* row, JDIMENSION width, bool inverted)
{
    auto* out = reinterpret_cast<QRgb*>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        const JSAMPLE* ink = row + 4 * x;
        int c = ink[0], m = ink[1], y = ink[2], k = ink[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Whether the marker the entropy decoder stopped at, if any, ends the
// scan's data for good, so that libjpeg decodes the rest of the picture
// from no data, as grey. Only at a restart does libjpeg look past such a
// marker: when it is a restart marker, or a reserved one (below SOF0,
// 0xc0) that it skips.
bool scanDataEnded(const jpeg_decompress_struct& info)
{
    constexpr int firstFrameMarker = 0xc0;
    const int marker = info.unread_marker;
    if (marker == 0)
        return false;
    if (info.restart_interval == 0)
        return true;
    return marker >= firstFrameMarker && (marker < JPEG_RST0 || marker > JPEG_RST0 + 7);
}

// Decodes the rows into `reducer` (a PreviewReducer or an AreaReducer).
// Once a single-scan picture's data has ended (a truncated file's too:
// libjpeg then feeds itself an end marker), only the iMCU rows under way
// can still hold picture data, so the rows after them, as many as the
// header claims, are not decoded. False when libjpeg fails.
template <typename Reducer>
bool readRows(JpegSession& session, Reducer& reducer)
{
    jpeg_decompress_struct& info = session.info;
    if (setjmp(session.failure))
        return false;
    const bool singleScan = !jpeg_has_multiple_scans(&info);
    const bool cmyk = info.out_color_space == JCS_CMYK;
    // Output lags decoding by up to one iMCU row (context rows for smooth upsampling).
    const JDIMENSION rowsUnderWay = 2 * JDIMENSION(info.max_v_samp_factor * info.min_DCT_scaled_size);
    JDIMENSION dataEnd = info.output_height;
    bool ended = false;
    while (!ended && info.output_scanline < dataEnd) {
        const JDIMENSION first = info.output_scanline;
        JDIMENSION read = 0;
        while (read < session.rowCount && info.output_scanline < dataEnd) {
            const JDIMENSION more = jpeg_read_scanlines(&info, session.rows + read, session.rowCount - read);
            ended = more == 0;
            if (ended)
                break;
            read += more;
            if (singleScan && scanDataEnded(info) && dataEnd == info.output_height)
                dataEnd = std::min(info.output_height, info.output_scanline + rowsUnderWay);
        }
        for (JDIMENSION i = 0; i < read; ++i) {
            if (cmyk)
                cmykToRgb(session.rows[i], info.output_width, info.saw_Adobe_marker);
            reducer.addRow(int(first + i), reinterpret_cast<const QRgb*>(session.rows[i]));
        }
    }
    return true;
}

Error libjpegError(const JpegSession& session)
{
    return Error(QString::fromLatin1(session.message));
}

} // namespace

Picture decodeJpeg(const Input& file)
{
    JpegSession session(file);
    if (!start(session, nullptr))
        throw libjpegError(session);
    Picture picture{qint32(session.info.image_width), qint32(session.info.image_height), {}, {}};
    PreviewReducer reducer({int(session.info.output_width), int(session.info.output_height)},
                           previewDrawSize(picture.width, picture.height));
    if (!readRows(session, reducer))
        throw libjpegError(session);
    picture.preview = reducer.finish();
    return picture;
}

// The preview is left to previewOf(), which makes it from the reduced
// picture: a fraction of what reducing the decoded rows twice would cost.
Picture decodeJpegReduced(const Input& file, ReducedSize size)
{
    JpegSession session(file);
    if (!start(session, size))
        throw libjpegError(session);
    Picture picture{qint32(session.info.image_width), qint32(session.info.image_height), {}, {}};
    const QSize scaled(int(session.info.output_width), int(session.info.output_height));
    AreaReducer reducer(scaled, size(picture.width, picture.height).boundedTo(scaled));
    if (!readRows(session, reducer))
        throw libjpegError(session);
    picture.reduced = reducer.finish();
    return picture;
}
