/*
 * Brings pictures to 16-bit RGB samples, scores one against another, and has ImageMagick write the
 * references. Both loaders end in rgb16Of, which puts 8-bit and 16-bit pictures on one scale, so
 * psnr and ssim can compare them directly; both first refuse pictures of different sizes. The path
 * imageMagick finds is what writeReference runs, and rgb16OfFile can load the PNG that results.
 * Failures throw std::runtime_error, except that imageMagick returns an empty string when it finds
 * no program.
 */
#include "tests/support/picture_quality.h"

#include "photos/reduced_jpeg.h"
#include "photos/vips_image.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double peak = 65535;

// Takes ownership of `loaded`. Null stands for a failed load, so a caller can pass a loader's
// result straight in and get libvips' message as the exception.
Rgb16 rgb16Of(VipsImage* loaded)
{
    if (loaded == nullptr)
        throw std::runtime_error(vips_error_buffer());
    VipsImagePtr image(loaded);
    if (vips_image_get_bands(image.get()) != 3)
        throw std::runtime_error("not an RGB picture");
    const bool wide = vips_image_get_format(image.get()) == VIPS_FORMAT_USHORT;
    if (!wide && vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR)
        throw std::runtime_error("neither 8 nor 16 bits a sample");
    size_t size = 0;
    // libvips decodes lazily, so a damaged picture may fail here rather than at loading. The
    // buffer holds the pixels without padding between rows, and belongs to this function until
    // g_free.
    void* memory = vips_image_write_to_memory(image.get(), &size);
    if (memory == nullptr)
        throw std::runtime_error(vips_error_buffer());
    Rgb16 picture{{vips_image_get_width(image.get()), vips_image_get_height(image.get())}, {}};
    const std::size_t count = std::size_t(picture.size.width()) * std::size_t(picture.size.height()) * 3;
    picture.samples.resize(count);
    // Multiplying by 257 maps 0..255 exactly onto 0..65535: 255 becomes 65535 and 128 becomes
    // 32896.
    for (std::size_t i = 0; i < count; ++i)
        picture.samples[i] = wide ? static_cast<const quint16*>(memory)[i]
                                  : quint16(static_cast<const unsigned char*>(memory)[i] * 257);
    g_free(memory);
    return picture;
}

void checkSameSize(const Rgb16& a, const Rgb16& b)
{
    if (a.size != b.size || a.samples.size() != b.samples.size())
        throw std::runtime_error("pictures of different sizes");
}

// One channel of a picture as doubles.
std::vector<double> channel(const Rgb16& picture, int c)
{
    std::vector<double> values(picture.samples.size() / 3);
    // Samples are interleaved, so channel 1 of pixel 2 is sample 2 * 3 + 1 = 7.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = picture.samples[i * 3 + std::size_t(c)];
    return values;
}

// `values` (`width` x `height`) under the normalised Gaussian window, where
// the whole window lies inside: (width - 10) x (height - 10) values.
std::vector<double> windowed(const std::vector<double>& values, int width, int height)
{
    // The Gaussian is separable: a pass along the rows, then one down the columns, gives the 11 x
    // 11 window with 22 products a value instead of 121.
    constexpr int taps = 11;
    double kernel[taps];
    double sum = 0;
    // The centre is tap 5, with weight 1 before normalising; tap 4 gets exp(-1 / 4.5), about 0.80,
    // and tap 0 about 0.004.
    for (int i = 0; i < taps; ++i)
        sum += kernel[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
    // With weights that sum to 1 a flat area keeps its value, which the variances in ssim depend
    // on.
    for (double& k : kernel)
        k /= sum;
    // A width of 100 leaves 90 positions and a width of 11 leaves one; the caller must rule out
    // anything smaller.
    const int w = width - taps + 1, h = height - taps + 1;
    // Keeps the full height, since the second pass reads rows y to y + 10 for each row it writes.
    std::vector<double> rows(std::size_t(w) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = 0; i < taps; ++i)
                s += kernel[i] * values[std::size_t(y) * std::size_t(width) + std::size_t(x + i)];
            rows[std::size_t(y) * std::size_t(w) + std::size_t(x)] = s;
        }
    std::vector<double> out(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = 0; i < taps; ++i)
                s += kernel[i] * rows[std::size_t(y + i) * std::size_t(w) + std::size_t(x)];
            out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = s;
        }
    return out;
}

} // namespace

Rgb16 rgb16OfJpeg(const QByteArray& jpeg)
{
    VipsImage* image = nullptr;
    // libvips reads from the caller's bytes without copying them; they need to last only through
    // this call, as rgb16Of copies the pixels out before it returns.
    if (vips_jpegload_buffer(const_cast<char*>(jpeg.constData()), std::size_t(jpeg.size()), &image, nullptr) != 0)
        throw std::runtime_error(vips_error_buffer());
    return rgb16Of(image);
}

Rgb16 rgb16OfFile(const QString& path)
{
    return rgb16Of(vips_image_new_from_file(QFile::encodeName(path).constData(), nullptr));
}

double psnr(const Rgb16& a, const Rgb16& b)
{
    checkSameSize(a, b);
    double squares = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        const double d = double(a.samples[i]) - double(b.samples[i]);
        squares += d * d;
    }
    // Identical pictures have no error to divide by.
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    // The peak squared over the mean squared error. If each sample is off by 257, one 8-bit step,
    // this is 20 * log10(255), about 48.1 dB.
    return 10 * std::log10(peak * peak / (squares / double(a.samples.size())));
}

double ssim(const Rgb16& a, const Rgb16& b)
{
    checkSameSize(a, b);
    const int width = a.size.width(), height = a.size.height();
    if (width < 11 || height < 11)
        throw std::runtime_error("picture smaller than the window");
    // Scaled to the 16-bit peak like the samples; they keep the quotient below defined where both
    // pictures are flat and black.
    const double c1 = (0.01 * peak) * (0.01 * peak), c2 = (0.03 * peak) * (0.03 * peak);
    double total = 0;
    for (int c = 0; c < 3; ++c) {
        const std::vector<double> x = channel(a, c), y = channel(b, c);
        std::vector<double> xx(x.size()), yy(x.size()), xy(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            xx[i] = x[i] * x[i];
            yy[i] = y[i] * y[i];
            xy[i] = x[i] * y[i];
        }
        const std::vector<double> mx = windowed(x, width, height), my = windowed(y, width, height),
                                  mxx = windowed(xx, width, height), myy = windowed(yy, width, height),
                                  mxy = windowed(xy, width, height);
        double sum = 0;
        for (std::size_t i = 0; i < mx.size(); ++i) {
            // Variance is the windowed mean of the squares minus the square of the windowed mean,
            // and the covariance likewise, so five filtered planes are enough.
            const double vx = mxx[i] - mx[i] * mx[i], vy = myy[i] - my[i] * my[i], cov = mxy[i] - mx[i] * my[i];
            // Where both windows are identical the numerator equals the denominator and the index
            // is 1.
            sum += (2 * mx[i] * my[i] + c1) * (2 * cov + c2) /
                   ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
        }
        total += sum / double(mx.size());
    }
    return total / 3;
}

const char* referenceName(Reference reference)
{
    return reference == Reference::GammaLanczos ? "Lanczos, gamma" : "EWA Lanczos, linear";
}

QString imageMagick()
{
    // A program called convert may be something else, such as Windows' file system tool, so a name
    // counts only once its version text says ImageMagick.
    for (const char* name : {"magick", "convert"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (program.isEmpty())
            continue;
        QProcess version;
        version.start(program, {"-version"});
        if (version.waitForFinished(30000) && version.exitCode() == 0 &&
            version.readAllStandardOutput().contains("ImageMagick"))
            return program;
    }
    return {};
}

void writeReference(const QString& magick, const QString& original, QSize size, Reference reference, bool toSrgb,
                    const QString& png)
{
    // The "!" makes ImageMagick ignore the aspect ratio and give exactly this size, which psnr and
    // ssim require.
    const QString geometry = QStringLiteral("%1x%2!").arg(size.width()).arg(size.height());
    // Turned upright before the resize, because `size` is that of the upright picture.
    QStringList arguments{original, "-auto-orient"};
    if (toSrgb) {
        // The file closes at the end of this block, so the profile is fully written before
        // ImageMagick starts.
        QFile profile(png + ".icc");
        const QByteArray bytes = srgbProfile();
        if (!profile.open(QIODevice::WriteOnly) || profile.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the sRGB profile");
        arguments << "-profile" << profile.fileName();
    }
    if (reference == Reference::GammaLanczos)
        arguments << "-filter" << "Lanczos" << "-resize" << geometry;
    else
        arguments << "-colorspace" << "RGB" << "-filter" << "Lanczos" << "-distort" << "Resize" << geometry
                  << "-colorspace" << "sRGB";
    // PNG48 forces three 16-bit channels without alpha, a form rgb16Of accepts.
    arguments << "-depth" << "16" << "PNG48:" + png;
    QProcess process;
    // Standard error joins the output, so the exception below carries ImageMagick's own message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(magick, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("ImageMagick failed: " + process.readAll().toStdString());
}
