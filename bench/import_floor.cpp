/*
 * Runs the floor on one photo, or on a list of photos spread over several processes of this
 * program. floorOnProcesses() writes the file list and a zeroed counter file, then starts the
 * children, which enter floorProcess(). Parent and children keep in step by lines on their pipes:
 * each child says "ready", waits for "go", takes files by the shared counter until none are left,
 * and says "done". The parent's clock covers only the part from the first "go" to the last "done".
 */
#include "bench/import_floor.h"

#include "bench/bench_support.h"
#include "photos/vips_image.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The floor's bare HEIF decode: libheif through libvips' loader, the
// whole picture into memory, nothing else.
QByteArray floorHeif(const QByteArray& heif, QSize box)
{
    VipsImage* image = nullptr;
    if (vips_heifload_buffer(const_cast<char*>(heif.constData()), std::size_t(heif.size()), &image, nullptr) != 0)
        std::exit(1);
    const VipsImagePtr decoded(image);
    size_t size = 0;
    auto* pixels = static_cast<unsigned char*>(vips_image_write_to_memory(decoded.get(), &size));
    if (pixels == nullptr)
        std::exit(1);
    const int width = vips_image_get_width(decoded.get()), height = vips_image_get_height(decoded.get());
    const int bands = vips_image_get_bands(decoded.get());
    QByteArray out;
    // Three bands are already packed as RGB and go on without a copy. With four, the first 3 of
    // every 4 bytes are kept.
    if (bands == 3) {
        out = fittedFloorJpeg(pixels, width, height, std::size_t(width) * 3, box);
    } else { // RGBA: the alpha dropped
        std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
        for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
            std::memcpy(rgb.data() + i * 3, pixels + i * std::size_t(bands), 3);
        out = fittedFloorJpeg(rgb.data(), width, height, std::size_t(width) * 3, box);
    }
    g_free(pixels);
    return out;
}

// The counter the floor processes share: the next file to take.
class SharedCounter {
public:
    // The file must already exist and fill the page, since touching a mapped page beyond the end
    // of a file kills the process. The mapping stays valid after the descriptor is closed.
    explicit SharedCounter(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        void* page = fd < 0 ? MAP_FAILED : ::mmap(nullptr, pageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (fd >= 0)
            ::close(fd);
        if (page == MAP_FAILED)
            std::exit(1);
        page_ = page;
    }
    // A copy would unmap the same page a second time.
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;
    ~SharedCounter() { ::munmap(page_, pageBytes); }

    static constexpr std::size_t pageBytes = 4096;
    // Returns the value before the addition, so the first caller gets 0. The addition is atomic
    // across all processes that map the file, so no two of them get the same number.
    unsigned next() { return std::atomic_ref<unsigned>(*static_cast<unsigned*>(page_)).fetch_add(1); }

private:
    void* page_ = nullptr;
};

// Reads the line the other end sends, or ends the benchmark.
void expectLine(QProcess& process, const QByteArray& line)
{
    // Data can arrive in pieces, so this waits until a whole line is there.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(-1)) {
            std::fprintf(stderr, "a floor process stopped\n");
            std::exit(1);
        }
    if (process.readLine().trimmed() != line) {
        std::fprintf(stderr, "a floor process did not say \"%s\"\n", line.constData());
        std::exit(1);
    }
}

} // namespace

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    return file.readAll();
}

// The suffix alone picks the decoder, in either case, and whatever is not png or heic is decoded
// as JPEG. The path is not read: `bytes` must already be filled.
QByteArray floorOf(const FloorFile& file, QSize box)
{
    const QString suffix = QFileInfo(file.path).suffix().toLower();
    if (suffix == "png")
        return floorPng(file.bytes, box);
    if (suffix == "heic")
        return floorHeif(file.bytes, box);
    return floorJpeg(file.bytes, box, file.turned);
}

double floorOnProcesses(const std::vector<FloorFile>& files, QSize box, int processes, const QString& scratch)
{
    const QString list = scratch + "/floor-files.txt", counter = scratch + "/floor-counter";
    QByteArray lines;
    for (const FloorFile& file : files)
        lines += (file.turned ? "1 " : "0 ") + QFile::encodeName(file.path) + '\n';
    save(list, lines);
    // Has to be written before a child starts: the children map this page, and the zeros make each
    // call begin at the first file again.
    save(counter, QByteArray(SharedCounter::pageBytes, '\0'));
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < processes; ++i) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(QCoreApplication::applicationFilePath(),
                               {floorProcessOption, list, counter, QString::number(box.width()),
                                QString::number(box.height())});
    }
    // Waiting for every child first keeps process start and the reading of the list out of the
    // time.
    for (const auto& child : children)
        expectLine(*child, "ready");
    const auto start = std::chrono::steady_clock::now();
    for (const auto& child : children) {
        child->write("go\n");
        child->waitForBytesWritten(-1);
    }
    for (const auto& child : children)
        expectLine(*child, "done");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The children's exit is not timed, but it is awaited, because destroying a running QProcess
    // kills it.
    for (const auto& child : children)
        child->waitForFinished(-1);
    return ms;
}

int floorProcess(const QStringList& arguments)
{
    if (arguments.size() != 4)
        return 2;
    std::vector<FloorFile> files;
    // Each line is "1 " or "0 " and a path, so the path begins at index 2. The length check drops
    // the empty piece after the last newline.
    for (const QByteArray& line : readBytes(arguments[0]).split('\n'))
        if (line.size() > 2)
            files.push_back({QFile::decodeName(line.mid(2)), {}, line.startsWith('1')});
    SharedCounter counter(arguments[1]);
    const QSize box(arguments[2].toInt(), arguments[3].toInt());
    std::printf("ready\n");
    // Standard output to a pipe is buffered, so without the flush the parent would wait for
    // "ready" while this process waits for "go".
    std::fflush(stdout);
    char go[8];
    if (std::fgets(go, sizeof go, stdin) == nullptr)
        return 1;
    // With 16 files and 4 processes, the numbers 0 to 15 are files and each process stops at its
    // first number from 16 up.
    for (unsigned i = counter.next(); i < files.size(); i = counter.next()) {
        FloorFile& file = files[i];
        file.bytes = readBytes(file.path);
        floorOf(file, box);
        // Frees each photo once it is done, so that memory does not grow with the number of files.
        file.bytes.clear();
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
