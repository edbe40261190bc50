#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The conversion to srgbProfile() from an ICC profile made of three tone
// curves and a matrix (as cameras' and phones' profiles are, Display P3
// among them), as LittleCMS makes it with the relative colorimetric intent
// (each curve, the profile's matrix into the connection space, the sRGB
// one out of it, the sRGB curves reversed), in tables and fixed point: a
// few times quicker than the transform itself on the pictures at twice the
// density.
struct MatrixShaper {
    std::array<std::array<int32_t, 256>, 3> linear{}; // each channel's curve, in 1 / 2^14
    std::array<int32_t, 9> matrix{};                  // row after row, in 1 / 2^14
    std::array<std::vector<unsigned char>, 3> encoded; // the sRGB curves reversed, over 0 to 2^14

    // Three bytes a pixel (RGB), in place.
    void convert(unsigned char* rgb, std::size_t pixels) const;
};

// The conversion from `profile`, or null for a profile that is not one of
// three curves and a matrix, or that cannot be read. The last few made are
// kept; each may serve several threads at once.
std::shared_ptr<const MatrixShaper> matrixShaperToSrgb(const QByteArray& profile);
