// The functions holding a setjmp are kept to C, as photos/jpeg_failure.h says.
#include "photos/planes_jpeg.h"

#include "photos/plane_fit.h"
#include "photos/profile_conversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <jerror.h>

namespace {

// Turns the three planes of a picture into JPEG bytes in memory, one row of blocks at a time. Both
// constructors record the plane sizes, then share begin(), which sets up the padded block buffers
// and starts libjpeg. Each advance() copies, converts, pads and writes the rows of blocks whose
// samples are all there; finish() writes what is left and closes the stream. A libjpeg error jumps
// back to the setjmp of the function that made the call, which then returns false.
constexpr int quality = 88;
constexpr int planeCount = 3;
// Rows of a row of blocks: luma in blocks of 16 x 16 pixels, colour in
// blocks of 8 x 8 at half size.
constexpr int blockRows[planeCount] = {2 * DCTSIZE, DCTSIZE, DCTSIZE};

} // namespace

// Halves are rounded up, so that an odd last column or row still has its colour sample: 5 x 3
// pixels give 3 x 2.
QSize colourSize(QSize luma)
{
    return {(luma.width() + 1) / 2, (luma.height() + 1) / 2};
}

// Only the address of the planes is kept, so they must outlive this object.
PlanesJpeg::PlanesJpeg(const Planes& planes, const ProfileConversion* toSrgb) : planes_(&planes)
{
    for (int c = 0; c < planeCount; ++c)
        sizes_[std::size_t(c)] = planes[std::size_t(c)].size;
    begin(toSrgb);
}

PlanesJpeg::PlanesJpeg(const std::array<PlaneFit*, 3>& fits, const ProfileConversion* toSrgb) : fits_(fits)
{
    for (int c = 0; c < planeCount; ++c)
        sizes_[std::size_t(c)] = fits[std::size_t(c)]->size();
    begin(toSrgb);
}

PlanesJpeg::~PlanesJpeg()
{
    // Also reached after a failed start(): only a compressor that was created is destroyed, and
    // free() accepts a null buffer.
    if (started_)
        jpeg_destroy_compress(&info_);
    std::free(destination_.data);
}

namespace {

// libjpeg's calls on the destination.
void noStart(j_compress_ptr) {}

// Called when the buffer is full, so all of `capacity` holds output: 4096 bytes become 8192 and
// writing goes on at offset 4096. When realloc fails, the old block stays in `data` for the
// destructor to free.
boolean grown(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<PlanesJpeg::Destination*>(info->dest);
    const std::size_t capacity = destination->capacity * 2;
    auto* data = static_cast<unsigned char*>(std::realloc(destination->data, capacity));
    if (data == nullptr)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->manager.next_output_byte = data + destination->capacity;
    destination->manager.free_in_buffer = capacity - destination->capacity;
    destination->data = data;
    destination->capacity = capacity;
    return TRUE;
}

void noEnd(j_compress_ptr) {}

bool start(jpeg_compress_struct& info, JpegFailure& failure, bool& created, QSize size,
           PlanesJpeg::Destination& destination)
{
    if (setjmp(failure.jump))
        return false;
    jpeg_create_compress(&info);
    // Set as soon as the compressor exists, so that a later jump out of here still gets it
    // destroyed.
    created = true;
    // Room for a photo's JPEG at this quality, most of the time.
    destination.capacity = std::size_t(size.width()) * std::size_t(size.height()) / 2 + 4096;
    destination.data = static_cast<unsigned char*>(std::malloc(destination.capacity));
    if (destination.data == nullptr)
        ERREXIT(&info, JERR_OUT_OF_MEMORY);
    destination.manager.next_output_byte = destination.data;
    destination.manager.free_in_buffer = destination.capacity;
    destination.manager.init_destination = noStart;
    destination.manager.empty_output_buffer = grown;
    destination.manager.term_destination = noEnd;
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = planeCount;
    info.in_color_space = JCS_YCbCr;
    // Reads in_color_space, which must be set before; it gives luma the 2 x 2 sampling that
    // blockRows relies on, and resets the quality and the header flag, which are therefore set
    // after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = FALSE;
    info.write_JFIF_header = FALSE;
    info.raw_data_in = TRUE;
    jpeg_start_compress(&info, TRUE);
    return true;
}

} // namespace

void PlanesJpeg::begin(const ProfileConversion* toSrgb)
{
    catchJpegFailures(reinterpret_cast<j_common_ptr>(&info_), failure_);
    if (toSrgb != nullptr)
        conversion_.emplace(*toSrgb, sizes_[0].width());
    for (std::size_t c = 0; c < planeCount; ++c) {
        // Rounded up to whole blocks: 20 luma samples take 24, their 10 colour samples 16.
        paddedWidths_[c] = (sizes_[c].width() + DCTSIZE - 1) / DCTSIZE * DCTSIZE;
        blockRows_[c].resize(std::size_t(paddedWidths_[c]) * std::size_t(blockRows[c]));
        // These point into blockRows_[c], which must not be resized from here on.
        for (int i = 0; i < blockRows[c]; ++i)
            blockRowPointers_[c].push_back(blockRows_[c].data() + std::size_t(i) * std::size_t(paddedWidths_[c]));
    }
    failed_ = !start(info_, failure_, started_, sizes_[0], destination_);
}

int PlanesJpeg::made(int c) const
{
    return planes_ != nullptr ? sizes_[std::size_t(c)].height() : fits_[std::size_t(c)]->rowsMade();
}

const unsigned char* PlanesJpeg::row(int c, int y) const
{
    if (planes_ != nullptr)
        return (*planes_)[std::size_t(c)].samples.data() + std::size_t(y) * std::size_t(sizes_[std::size_t(c)].width());
    return fits_[std::size_t(c)]->row(y);
}

void PlanesJpeg::release(int c, int upTo)
{
    if (planes_ == nullptr)
        fits_[std::size_t(c)]->release(upTo);
}

bool PlanesJpeg::advance()
{
    // A failure is final: libjpeg is not called again after one.
    if (!failed_)
        failed_ = !writeReady();
    return !failed_;
}

// One row of blocks of every plane, from its row `first` of blocks,
// converted when there is a conversion: the samples past a plane's right
// or bottom edge repeat its last ones.
bool PlanesJpeg::writeBlocks(int first)
{
    // Set anew here, since a jump is valid only while the function that called setjmp is still
    // running.
    if (setjmp(failure_.jump))
        return false;
    JSAMPARRAY rows[planeCount];
    for (int c = 0; c < planeCount; ++c) {
        const int height = sizes_[std::size_t(c)].height();
        for (int i = 0; i < blockRows[c]; ++i)
            std::memcpy(blockRowPointers_[std::size_t(c)][std::size_t(i)],
                        row(c, std::min(first * blockRows[c] + i, height - 1)),
                        std::size_t(sizes_[std::size_t(c)].width()));
        rows[c] = blockRowPointers_[std::size_t(c)].data();
    }
    // The rows below the bottom edge, copies of the last, are converted as
    // any other: the last colour samples of an odd height then cover their
    // single row of luma twice, as the mean of that row alone.
    if (conversion_)
        for (int i = 0; i < blockRows[1]; ++i)
            conversion_->convertRows(rows[0][2 * i], rows[0][2 * i + 1], rows[1][i], rows[2][i]);
    // Done after the conversion, which covers only the picture's own width, so that the padding
    // repeats converted samples.
    for (int c = 0; c < planeCount; ++c) {
        const int width = sizes_[std::size_t(c)].width(), padded = paddedWidths_[std::size_t(c)];
        for (int i = 0; i < blockRows[c]; ++i)
            std::memset(rows[c][i] + width, rows[c][i][width - 1], std::size_t(padded - width));
    }
    jpeg_write_raw_data(&info_, rows, JDIMENSION(blockRows[0]));
    return true;
}

bool PlanesJpeg::writeReady()
{
    const int height = sizes_[0].height();
    // The last row of blocks may be partial: with 20 luma rows, the second needs 20 of them rather
    // than 32, and 10 colour rows rather than 16.
    const auto complete = [&](int c, int first) {
        return made(c) >= std::min((first + 1) * blockRows[c], sizes_[std::size_t(c)].height());
    };
    for (; next_ * blockRows[0] < height && complete(0, next_) && complete(1, next_) && complete(2, next_); ++next_) {
        if (!writeBlocks(next_))
            return false;
        // Their samples are copied by now, so the fits can drop these rows.
        for (int c = 0; c < planeCount; ++c)
            release(c, (next_ + 1) * blockRows[c]);
    }
    return true;
}

namespace {

bool end(jpeg_compress_struct& info, JpegFailure& failure)
{
    if (setjmp(failure.jump))
        return false;
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

QByteArray PlanesJpeg::finish()
{
    // The last rows are written first; a picture still short of rows throws before libjpeg is
    // asked to finish.
    if (!advance() || next_ * blockRows[0] < sizes_[0].height() || !end(info_, failure_))
        throw damagedJpeg();
    // The bytes used are the capacity less what is still free; QByteArray takes its own copy.
    return QByteArray(reinterpret_cast<const char*>(destination_.data),
                      qsizetype(destination_.capacity - destination_.manager.free_in_buffer));
}
