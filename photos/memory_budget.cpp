#include "photos/memory_budget.h"

#include "photos/file_bytes.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 GiB = qint64(1) << 30;

// A limit written in a control group file: a number of bytes, or "max".
std::optional<qint64> groupLimit(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const qint64 limit = file.readLine(64).trimmed().toLongLong(&ok);
    return ok && limit > 0 ? std::optional<qint64>(limit) : std::nullopt;
}

// How often a waiting photo looks at its job's cancel flag: a cancel ends
// the wait about this soon.
constexpr std::chrono::milliseconds cancelPoll{20};

// What every decode holds whatever its size: the fitted picture (at most
// 1200 x 810), its JPEG, the codecs' tables and state.
constexpr qint64 fixedCost = 8 * MiB;

// A picture fitted in a larger box than the import's own, held whole as
// 8-bit RGB (3 bytes a pixel), then its JPEG and the smaller photo reduced
// from it, as much again at most.
constexpr qint64 heldPictureBytes = 2 * 3;

// Rows of the stored picture that the shrinking pipeline keeps at once,
// measured on PNGs and TIFFs from 3000 to 20000 pixels wide (1,100 to
// 1,400 rows); a JPEG or WebP decoded at a reduced scale keeps fewer.
constexpr qint64 streamedRows = 1500;

// A HEIF is decoded whole by libheif: its three colour planes and the
// interleaved picture made from them are held at once, next to libvips'
// own rows (measured: 5.75 bytes a pixel for 8-bit RGB).
constexpr qint64 heifPlanes = 3;

// A tiled TIFF is read a row of tiles at a time, and the next row is read
// before the last is let go (measured: 2.2 rows of 1024-pixel tiles).
constexpr qint64 tileRowsHeld = 2;

// The height of the tiles of the first picture of a TIFF (the one libvips
// reads), 0 for one in strips; nullopt when its first directory cannot be
// read.
std::optional<qint64> tiffTileHeight(const QByteArray& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    const QByteArray head = readAt(fd, 0, 16);
    const bool little = head.startsWith("II");
    const auto number = [little](const QByteArray& bytes, qsizetype at, int size) -> quint64 {
        if (at + size > bytes.size())
            return 0;
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        switch (size) {
        case 2: return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
        case 4: return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
        default: return little ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
        }
    };
    std::optional<qint64> height;
    // Classic TIFF (version 42): 2-byte entry count, 12-byte entries with a
    // 4-byte value field; BigTIFF (43): 8-byte count, 20-byte entries, 8-byte field.
    const quint64 version = number(head, 2, 2);
    if (head.size() >= 8 && (head.startsWith("II") || head.startsWith("MM")) && (version == 42 || version == 43)) {
        const bool big = version == 43;
        const quint64 directory = big ? number(head, 8, 8) : number(head, 4, 4);
        const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12, fieldAt = big ? 12 : 8;
        const quint64 count = std::min<quint64>(number(readAt(fd, qint64(directory), countSize), 0, countSize), 4096);
        if (directory > 0 && directory < quint64(std::numeric_limits<qint64>::max() / 2)) {
            const QByteArray entries = readAt(fd, qint64(directory) + countSize, qint64(count) * entrySize);
            height = 0;
            for (quint64 i = 0; i < count; ++i) {
                const qsizetype at = qsizetype(i) * entrySize;
                const quint64 tag = number(entries, at, 2), type = number(entries, at + 2, 2);
                if (tag != 323) // TileLength
                    continue;
                height = qint64(type == 3 ? number(entries, at + fieldAt, 2) : number(entries, at + fieldAt, 4));
            }
        }
    }
    ::close(fd);
    return height;
}

PhotoKind kindOf(const char* loader)
{
    const struct {
        const char* prefix;
        PhotoKind kind;
    } kinds[] = {{"jpeg", PhotoKind::Jpeg}, {"png", PhotoKind::Png}, {"tiff", PhotoKind::Tiff},
                 {"webp", PhotoKind::Webp}, {"heif", PhotoKind::Heif}};
    for (const auto& k : kinds)
        if (loader != nullptr && std::strncmp(loader, k.prefix, std::strlen(k.prefix)) == 0)
            return k.kind;
    return PhotoKind::Other;
}

} // namespace

qint64 decodeBudgetFor(qint64 machineBytes)
{
    return std::min(GiB, machineBytes / 4);
}

qint64 defaultDecodeBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    qint64 machine = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 4 * GiB;
    for (const char* limit : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"})
        if (const std::optional<qint64> group = groupLimit(limit))
            machine = std::min(machine, *group);
    return decodeBudgetFor(machine);
}

DecodeBudget::DecodeBudget(qint64 bytes) : bytes_(bytes) {}

DecodeBudget::Share::Share(Share&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_)
{
}

DecodeBudget::Share::~Share()
{
    if (budget_ != nullptr)
        budget_->release(bytes_);
}

std::optional<DecodeBudget::Share> DecodeBudget::reserve(qint64 cost, const std::function<bool()>& cancelled)
{
    if (cost > bytes_)
        return std::nullopt;
    std::unique_lock lock(mutex_);
    const auto ticket = queue_.insert(queue_.end(), nextTicket_++);
    while (queue_.begin() != ticket || held_ + cost > bytes_) {
        if (cancelled && cancelled()) {
            queue_.erase(ticket);
            // The next in line may fit now that this one no longer stands before it.
            changed_.notify_all();
            throw DecodeCancelled();
        }
        changed_.wait_for(lock, cancelPoll);
    }
    queue_.erase(ticket);
    held_ += cost;
    // The next in line may fit beside this one.
    changed_.notify_all();
    return Share(this, cost);
}

int DecodeBudget::waiting() const
{
    const std::lock_guard lock(mutex_);
    return int(queue_.size());
}

void DecodeBudget::release(qint64 bytes)
{
    {
        const std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    changed_.notify_all();
}

qint64 decodeCost(const DecodeShape& shape)
{
    const qint64 pixels = shape.width * shape.height;
    const qint64 pixelBytes = qint64(shape.bands) * shape.sampleBytes;
    qint64 cost = fixedCost + std::min(shape.height, streamedRows) * shape.width * pixelBytes;
    switch (shape.kind) {
    case PhotoKind::Jpeg:
        if (shape.interlaced) {
            // Every DCT coefficient (2 bytes) of every plane; subsampled colour
            // planes taken at half size (4:2:2), the larger of the usual cases.
            const qint64 halfPlanes = shape.chromaSubsampled ? shape.bands - 1 : 0;
            cost += pixels * 2 * (shape.bands - halfPlanes) + pixels * halfPlanes;
        }
        break;
    case PhotoKind::Png:
        if (shape.interlaced)
            cost += pixels * pixelBytes;
        break;
    case PhotoKind::Tiff:
        if (shape.tileHeight > 0)
            cost += tileRowsHeld * std::min(shape.tileHeight, shape.height) * shape.width * pixelBytes;
        break;
    case PhotoKind::Heif:
        cost += pixels * shape.sampleBytes * (heifPlanes + shape.bands);
        break;
    case PhotoKind::Webp:
        break;
    case PhotoKind::Other: // unknown: taken as decoded whole
        cost += pixels * pixelBytes;
        break;
    }
    return cost;
}

qint64 fittedPictureCost(QSize box)
{
    if (box.width() <= 1200 && box.height() <= 810)
        return 0;
    return qint64(box.width()) * box.height() * heldPictureBytes;
}

DecodeShape decodeShapeOf(VipsImage* header, const QByteArray& path)
{
    DecodeShape shape;
    const char* loader = nullptr;
    if (vips_image_get_typeof(header, VIPS_META_LOADER) != 0)
        vips_image_get_string(header, VIPS_META_LOADER, &loader);
    shape.kind = kindOf(loader);
    shape.width = vips_image_get_width(header);
    shape.height = vips_image_get_height(header);
    shape.bands = vips_image_get_bands(header);
    shape.sampleBytes = int(vips_format_sizeof(vips_image_get_format(header)));
    int interlaced = 0;
    if (vips_image_get_typeof(header, "interlaced") != 0)
        vips_image_get_int(header, "interlaced", &interlaced);
    shape.interlaced = interlaced != 0;
    const char* subsampling = nullptr;
    if (vips_image_get_typeof(header, "jpeg-chroma-subsample") != 0 &&
        vips_image_get_string(header, "jpeg-chroma-subsample", &subsampling) == 0)
        shape.chromaSubsampled = std::strncmp(subsampling, "4:4:4", 5) != 0;
    else
        shape.chromaSubsampled = false;
    if (shape.kind == PhotoKind::Tiff)
        // A first directory that cannot be read: taken as one tile the size of the picture.
        shape.tileHeight = tiffTileHeight(path).value_or(shape.height);
    return shape;
}
