#pragma once

#include "photos/vips_image.h"

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

#include <condition_variable>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <optional>

// The memory the decodes of one import may hold together: 1 GiB, or a
// quarter of the machine's memory when that is less, so that an import on
// every core of a small machine leaves room for everything else.
qint64 decodeBudgetFor(qint64 machineBytes);

// decodeBudgetFor() this machine: its physical memory, or the limit of the
// control group the program runs in when that is lower.
qint64 defaultDecodeBudget();

// Thrown by DecodeBudget::reserve() when the job is cancelled while a photo
// waits for memory: the photo is dropped, neither imported nor reported.
class DecodeCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "decode cancelled while waiting for memory"; }
};

// The memory one import's workers share for decoding. Each photo reserves
// its estimated cost before it is decoded and gives it back after: photos
// that stream run many at once, the largest one at a time.
class DecodeBudget {
public:
    explicit DecodeBudget(qint64 bytes);
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Part of the budget held by one decode, given back when destroyed.
    class Share {
    public:
        Share(Share&& other) noexcept;
        Share& operator=(Share&&) = delete;
        ~Share();

    private:
        friend class DecodeBudget;
        Share(DecodeBudget* budget, qint64 bytes) : budget_(budget), bytes_(bytes) {}
        DecodeBudget* budget_;
        qint64 bytes_;
    };

    qint64 bytes() const { return bytes_; }

    // Waits until `cost` fits beside the shares held and every photo that
    // asked earlier has been let in, so that one that needs much is not
    // passed over for ever by smaller ones. Returns nothing, at once, for a
    // cost the budget can never hold. `cancelled` is polled while it waits
    // (it may be empty); throws DecodeCancelled when it says so.
    std::optional<Share> reserve(qint64 cost, const std::function<bool()>& cancelled);

    // Photos waiting to be let in. A seam for the tests, which wait on it
    // to know that a photo is queued; the program never asks.
    int waiting() const;

private:
    void release(qint64 bytes);

    const qint64 bytes_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    qint64 held_ = 0;
    std::list<quint64> queue_; // tickets of the waiting photos, first come first
    quint64 nextTicket_ = 0;
};

enum class PhotoKind { Jpeg, Png, Tiff, Webp, Heif, Other };

// What the memory a photo's decode holds at its highest depends on, all of
// it known from its header.
struct DecodeShape {
    PhotoKind kind = PhotoKind::Other;
    qint64 width = 0;
    qint64 height = 0;
    int bands = 0;
    int sampleBytes = 1;           // one sample as decoded: 1, 2 (16 bits), 4 (float)
    bool interlaced = false;       // progressive JPEG, Adam7 PNG
    bool chromaSubsampled = false; // JPEG whose colour planes are stored at less than full size
    qint64 tileHeight = 0;         // TIFF stored in tiles: their height; 0 for strips
};

// The peak memory of a decode of `shape` into the fitted picture, in bytes.
// A format that streams holds some rows and the fitted picture; one that
// must be decoded whole (HEIF, an Adam7 PNG, a progressive JPEG's
// coefficients) holds its full buffers too; a tiled TIFF holds rows of
// tiles. Figures measured on libvips 8.14 (import_bench); they err on the
// side of too much.
qint64 decodeCost(const DecodeShape& shape);

// What a decode holds besides decodeCost() when it fits the picture in a box
// larger than the import's own (1200 x 810, which decodeCost() counts): the
// photo at twice the density, `box` being doubleBox(), is held whole in
// memory with its JPEG and the photo reduced from it. 0 for a box within
// 1200 x 810.
qint64 fittedPictureCost(QSize box);

// The shape of the picture whose header is `header`, read from the file at
// `path` (in the file system's bytes).
DecodeShape decodeShapeOf(VipsImage* header, const QByteArray& path);
