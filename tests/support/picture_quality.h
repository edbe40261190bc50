#pragma once

// How close a fitted picture comes to a neutral reference: the original
// decoded whole, turned upright and resized to exactly the same size at 16
// bits by ImageMagick, with no JPEG encode; PSNR and SSIM computed at 16
// bits, so that an 8-bit picture is neither rounded nor truncated against it.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <vector>

// Three 16-bit samples a pixel, row after row.
struct Rgb16 {
    QSize size;
    std::vector<quint16> samples;
};

// A JPEG's pixels (8 bits each, taken as v * 257), or a picture file's
// (a 16-bit PNG as it is), as three sRGB channels.
// Throws std::runtime_error when it cannot be read.
Rgb16 rgb16OfJpeg(const QByteArray& jpeg);
Rgb16 rgb16OfFile(const QString& path);

// Peak signal-to-noise ratio in dB over the three channels; both pictures
// of one size.
double psnr(const Rgb16& a, const Rgb16& b);

// Structural similarity, the mean over the three channels of the index of
// Wang et al. (2004): an 11-tap Gaussian window of sigma 1.5, K1 0.01,
// K2 0.03.
double ssim(const Rgb16& a, const Rgb16& b);

// The two references.
enum class Reference {
    // A separable Lanczos filter in gamma space: -filter Lanczos -resize WxH!
    GammaLanczos,
    // An EWA Lanczos in linear light: -colorspace RGB -filter Lanczos
    // -distort Resize WxH! -colorspace sRGB
    LinearEwaLanczos,
};

const char* referenceName(Reference reference);

// ImageMagick's command (magick, or convert when it is ImageMagick's), or
// empty when the machine has none.
QString imageMagick();

// Writes the reference of the photo `original` at `size` (upright) as a
// 16-bit PNG at `png`. With `toSrgb` the photo is first converted from its
// own ICC profile to libvips' sRGB one, written beside the PNG. Throws
// std::runtime_error when ImageMagick fails.
void writeReference(const QString& magick, const QString& original, QSize size, Reference reference, bool toSrgb,
                    const QString& png);
