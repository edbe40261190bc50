/*
 * Checks how DecodeBudget shares a fixed amount among photos, and how decodeCost estimates what
 * one decode holds. In the queueing tests the test thread takes a first share, then Askers on
 * threads of their own line up behind it and log their names in a shared vector, under a mutex,
 * once let in. The tests poll waiting() or that vector before going on, because starting a thread
 * does not say when it reaches the budget. The cost tests use no Askers: they hold tables of
 * shapes against measured memory and against headers read back from files written for the test.
 */
#include "photos/import_photo.h"
#include "photos/memory_budget.h"
#include "photos/picture_header.h"
#include "tests/photos/photo_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// A photo's turn at the budget, asked on a thread of its own.
class Asker {
public:
    Asker(DecodeBudget& budget, qint64 cost, std::vector<int>& admitted, std::mutex& order, int name)
        : thread_([this, budget = &budget, cost, admitted = &admitted, order = &order, name] {
              try {
                  // The share lives in this optional until the try block ends, so the thread keeps
                  // its part of the budget for as long as it spins below. The callback is how a
                  // waiting reserve() learns of cancel().
                  std::optional<DecodeBudget::Share> share = budget->reserve(cost, [this] { return cancel_.load(); });
                  {
                      const std::lock_guard lock(*order);
                      admitted->push_back(name);
                  }
                  // Only release_ ends this loop: a cancel that comes after admission does not
                  // give the share back.
                  while (!release_)
                      std::this_thread::yield();
              } catch (const DecodeCancelled&) {
                  // Caught here because an exception that leaves a thread's function ends the
                  // whole process.
                  cancelled_ = true;
              }
          })
    {
    }
    ~Asker() { finish(); }
    void cancel() { cancel_ = true; }
    void release() { release_ = true; }
    // Lets go of what it holds, or stops waiting.
    void finish()
    {
        // The thread may be waiting in reserve() or holding its share, so both flags are set;
        // either one alone could leave join() waiting for good. The joinable() check lets a test
        // call finish() and the destructor call it again.
        cancel();
        release();
        if (thread_.joinable())
            thread_.join();
    }
    // Settled only after finish() has joined the thread; before that, false may just mean that the
    // thread has not got there yet.
    bool cancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancel_ = false, release_ = false, cancelled_ = false;
    // Declared after the flags because members are initialised in this order: the thread starts at
    // once and reads them through `this`.
    std::thread thread_;
};

// Whether `condition` came true; a budget that never lets a photo in fails
// the test rather than hanging it.
bool cameTrue(const std::function<bool()>& condition)
{
    // A steady clock, so that a change of the system time neither shortens nor stretches the 20
    // seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        else
            std::this_thread::yield();
    return true;
}

std::vector<int> inOrder(std::vector<int>& admitted, std::mutex& order)
{
    // The copy is made before the lock is let go, so callers can look at it while Askers go on
    // appending.
    const std::lock_guard lock(order);
    return admitted;
}

// Long enough for a waiting photo to look at the budget several times.
void letWaitersLook()
{
    // That nobody was let in cannot be waited for as an event, so the tests give a wrong admission
    // this long to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

} // namespace

TEST(DecodeBudget, APhotoWaitsUntilWhatIsHeldLeavesRoomForIt)
{
    // The budget, vector and mutex are declared before the Asker, which is therefore destroyed
    // first and joins its thread while they still exist. That holds too when a failed ASSERT
    // leaves the test early.
    DecodeBudget budget(100);
    std::vector<int> admitted;
    std::mutex order;
    std::optional<DecodeBudget::Share> first = budget.reserve(60, {});
    ASSERT_TRUE(first);
    Asker second(budget, 50, admitted, order, 2);
    // Without this, an empty list could mean only that the thread had not asked yet. 60 held and
    // 50 asked make 110, over the budget of 100.
    ASSERT_TRUE(cameTrue([&] { return budget.waiting() == 1; }));
    letWaitersLook();
    EXPECT_TRUE(inOrder(admitted, order).empty());
    first.reset();
    ASSERT_TRUE(cameTrue([&] { return !inOrder(admitted, order).empty(); }));
    EXPECT_EQ(budget.waiting(), 0);
    // What fits beside it is let in at once.
    EXPECT_TRUE(budget.reserve(50, {}));
}

TEST(DecodeBudget, PhotosAreLetInInTheOrderTheyAsked)
{
    DecodeBudget budget(100);
    std::vector<int> admitted;
    std::mutex order;
    std::optional<DecodeBudget::Share> first = budget.reserve(60, {});
    Asker large(budget, 70, admitted, order, 2);
    // The large one must be in line before the small one's thread starts, or the order of asking
    // would be left to the scheduler.
    ASSERT_TRUE(cameTrue([&] { return budget.waiting() == 1; }));
    // Would fit beside the first, but the larger one asked before it; it
    // does not fit beside the larger one, so each is seen let in alone.
    Asker small(budget, 40, admitted, order, 3);
    ASSERT_TRUE(cameTrue([&] { return budget.waiting() == 2; }));
    letWaitersLook();
    EXPECT_TRUE(inOrder(admitted, order).empty());
    first.reset();
    ASSERT_TRUE(cameTrue([&] { return !inOrder(admitted, order).empty(); }));
    // 70 is now held and 40 more would make 110, so the small one must still be waiting after this
    // pause.
    letWaitersLook();
    EXPECT_EQ(inOrder(admitted, order), std::vector<int>{2});
    large.release();
    ASSERT_TRUE(cameTrue([&] { return inOrder(admitted, order).size() == 2; }));
    EXPECT_EQ(inOrder(admitted, order), (std::vector<int>{2, 3}));
}

TEST(DecodeBudget, ACostTheBudgetCanNeverHoldIsRefusedAtOnce)
{
    DecodeBudget budget(100);
    std::optional<DecodeBudget::Share> held = budget.reserve(40, {});
    // Asked on the test thread with no way to cancel: a reserve() that queued this cost would hang
    // the test. An empty result is the refusal, and nothing stays in line.
    EXPECT_FALSE(budget.reserve(101, {}));
    EXPECT_EQ(budget.waiting(), 0);
    // The whole budget can be had only when nothing is held, so the 40 must go back before 100 is
    // asked for.
    held.reset();
    EXPECT_TRUE(budget.reserve(100, {}));
}

TEST(DecodeBudget, ACancelEndsTheWaitAndLetsTheNextInLineIn)
{
    DecodeBudget budget(100);
    std::vector<int> admitted;
    std::mutex order;
    std::optional<DecodeBudget::Share> first = budget.reserve(60, {});
    // 60 + 50 is too much, so this one waits; the 30 behind it would fit at 90 but is kept back by
    // its place in line.
    Asker large(budget, 50, admitted, order, 2);
    ASSERT_TRUE(cameTrue([&] { return budget.waiting() == 1; }));
    Asker small(budget, 30, admitted, order, 3);
    ASSERT_TRUE(cameTrue([&] { return budget.waiting() == 2; }));
    large.cancel();
    // The first still holds its share: only the cancel can have let the small one in.
    ASSERT_TRUE(cameTrue([&] { return inOrder(admitted, order).size() == 1; }));
    EXPECT_EQ(inOrder(admitted, order), std::vector<int>{3});
    // The small one can be let in before the large one's thread has noted its cancel, so join it
    // before reading cancelled().
    large.finish();
    EXPECT_TRUE(large.cancelled());
    EXPECT_EQ(budget.waiting(), 0);
}

TEST(DecodeBudget, AQuarterOfASmallMachineAtMostAGibibyte)
{
    // A quarter of 24 GiB would be 6 GiB and is cut to 1 GiB; at 4 GiB the quarter meets the limit
    // exactly, and below that it decides.
    const struct {
        qint64 machine, budget;
    } cases[] = {
        {qint64(24) << 30, qint64(1) << 30}, {qint64(4) << 30, qint64(1) << 30}, {qint64(2) << 30, 512 * MiB},
        {qint64(1) << 30, 256 * MiB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeBudgetFor(c.machine), c.budget) << c.machine;
    // This result depends on the machine running the test, so only its range can be checked.
    EXPECT_GT(defaultDecodeBudget(), 0);
    EXPECT_LE(defaultDecodeBudget(), qint64(1) << 30);
}

// Peak memory of one decode into the fitted picture, over the process's
// own, measured on libvips 8.14 (VmHWM of a process importing that one
// photo, 1200 x 810; at twice the density too, its picture held for the
// smaller one, with import_bench double): the estimate must never be below
// it, nor so far above that a busy import runs one photo at a time for
// nothing.
TEST(DecodeCost, CoversWhatADecodeWasMeasuredToHold)
{
    // The shapes are filled by position: kind, width, height, bands, bytes per sample, interlaced,
    // chroma subsampled, tile height. What is left out keeps its default.
    const struct {
        const char* what;
        DecodeShape shape;
        qint64 measuredMiB;
        bool twice = false; // webJpegPair()
    } cases[] = {
        {"HEIF 14000 x 14000", {PhotoKind::Heif, 14000, 14000, 3, 1}, 1127},
        {"baseline JPEG 6000 x 4000", {PhotoKind::Jpeg, 6000, 4000, 3, 1}, 15},
        {"baseline JPEG 14000 x 14000", {PhotoKind::Jpeg, 14000, 14000, 3, 1}, 10},
        {"progressive JPEG 6000 x 4000, 4:4:4", {PhotoKind::Jpeg, 6000, 4000, 3, 1, true}, 152},
        {"progressive JPEG 6000 x 4000, 4:2:0", {PhotoKind::Jpeg, 6000, 4000, 3, 1, true, true}, 84},
        {"PNG 3000 x 4000", {PhotoKind::Png, 3000, 4000, 3, 1}, 18},
        {"PNG 6000 x 4000", {PhotoKind::Png, 6000, 4000, 3, 1}, 33},
        {"PNG 20000 x 4000", {PhotoKind::Png, 20000, 4000, 3, 1}, 81},
        {"Adam7 PNG 3000 x 4000", {PhotoKind::Png, 3000, 4000, 3, 1, true}, 48},
        {"Adam7 PNG 6000 x 4000", {PhotoKind::Png, 6000, 4000, 3, 1, true}, 92},
        {"Adam7 PNG 20000 x 4000", {PhotoKind::Png, 20000, 4000, 3, 1, true}, 281},
        {"TIFF strips 20000 x 4000", {PhotoKind::Tiff, 20000, 4000, 3, 1}, 81},
        {"float TIFF strips 20000 x 10000", {PhotoKind::Tiff, 20000, 10000, 3, 4}, 185},
        {"float TIFF 128-pixel tiles 20000 x 10000", {PhotoKind::Tiff, 20000, 10000, 3, 4, false, false, 128}, 129},
        {"float TIFF 1024-pixel tiles 20000 x 10000", {PhotoKind::Tiff, 20000, 10000, 3, 4, false, false, 1024}, 549},
        {"WebP 16000 x 12000", {PhotoKind::Webp, 16000, 12000, 3, 1}, 12},
        {"twice: progressive JPEG 6000 x 4000, 4:4:4", {PhotoKind::Jpeg, 6000, 4000, 3, 1, true}, 174, true},
        {"twice: baseline JPEG 6000 x 4000, 4:2:0", {PhotoKind::Jpeg, 6000, 4000, 3, 1, false, true}, 37, true},
        {"twice: baseline JPEG 4032 x 3024, 4:2:0", {PhotoKind::Jpeg, 4032, 3024, 3, 1, false, true}, 31, true},
        {"twice: PNG 3000 x 2000", {PhotoKind::Png, 3000, 2000, 3, 1}, 28, true},
        {"twice: HEIF 4032 x 3024", {PhotoKind::Heif, 4032, 3024, 3, 1}, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For a photo fitted at twice the density, the cost of the doubled picture is added to
        // that of the decode.
        const qint64 estimate = decodeCost(c.shape) + (c.twice ? fittedPictureCost(doubleBox(importBox(false))) : 0);
        EXPECT_GE(estimate, c.measuredMiB * MiB);
        // The fixed 64 MiB leaves room where little was measured: 10 MiB allows an estimate up to
        // 94 MiB, while 1127 MiB allows 3445.
        EXPECT_LE(estimate, (3 * c.measuredMiB + 64) * MiB);
    }
}

TEST(DecodeCost, ShapeReadFromTheHeader)
{
    QTemporaryDir dir;
    const VipsImagePtr rgb = solidPicture(300, 200, {90, 140, 200});
    const VipsImagePtr floats =
        made([&](VipsImage** out) { return vips_cast(rgb.get(), out, VIPS_FORMAT_FLOAT, nullptr); });
    const VipsImagePtr sixteen = made([&](VipsImage** out) {
        return vips_colourspace(rgb.get(), out, VIPS_INTERPRETATION_RGB16, nullptr);
    });
    // The cases borrow the pictures, so the owners above must outlive the table. The tiles differ
    // in width and height, 64 by 32 and 64 by 48, so a reader that took the width for the height
    // would fail.
    const struct {
        const char* name;
        VipsImage* picture;
        const char* options;
        DecodeShape expected;
    } cases[] = {
        {"baseline.jpg", rgb.get(), "[Q=95]", {PhotoKind::Jpeg, 300, 200, 3, 1, false, false}},
        {"progressive.jpg", rgb.get(), "[Q=95,interlace]", {PhotoKind::Jpeg, 300, 200, 3, 1, true, false}},
        {"subsampled.jpg", rgb.get(), "[Q=80,interlace,subsample-mode=on]",
         {PhotoKind::Jpeg, 300, 200, 3, 1, true, true}},
        {"plain.png", rgb.get(), "", {PhotoKind::Png, 300, 200, 3, 1}},
        {"adam7.png", sixteen.get(), "[interlace]", {PhotoKind::Png, 300, 200, 3, 2, true}},
        {"strips.tif", floats.get(), "", {PhotoKind::Tiff, 300, 200, 3, 4}},
        {"tiles.tif", floats.get(), "[tile,tile-width=64,tile-height=32]",
         {PhotoKind::Tiff, 300, 200, 3, 4, false, false, 32}},
        {"bigtiff.tif", rgb.get(), "[tile,tile-width=64,tile-height=48,bigtiff]",
         {PhotoKind::Tiff, 300, 200, 3, 1, false, false, 48}},
        {"photo.webp", rgb.get(), "", {PhotoKind::Webp, 300, 200, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        savePicture(c.picture, path, c.options);
        const QByteArray name = QFile::encodeName(path);
        const DecodeShape shape = decodeShapeOf(openPictureHeader(name).get(), name);
        // Compared as integers, which gtest can print when they differ.
        EXPECT_EQ(int(shape.kind), int(c.expected.kind));
        EXPECT_EQ(shape.width, c.expected.width);
        EXPECT_EQ(shape.height, c.expected.height);
        EXPECT_EQ(shape.bands, c.expected.bands);
        EXPECT_EQ(shape.sampleBytes, c.expected.sampleBytes);
        EXPECT_EQ(shape.interlaced, c.expected.interlaced);
        EXPECT_EQ(shape.chromaSubsampled, c.expected.chromaSubsampled);
        EXPECT_EQ(shape.tileHeight, c.expected.tileHeight);
    }
}
