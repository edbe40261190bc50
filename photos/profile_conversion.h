#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// Eight-bit RGB pixels converted from the ICC profile `from` to the ICC
// profile `to`, relative colorimetric, with no black point compensation.
// Between two matrix/TRC profiles, the profiles of nearly every photo and
// screen, the conversion is its own: each channel through a table to light,
// the two profiles' matrices in one, and a table back to the curve of `to`,
// several times faster than LittleCMS' 8-bit path and closer to exact, since
// nothing is interpolated. Other profiles go through LittleCMS.
class ProfileConversion {
public:
    // Nothing when a profile cannot be read or the two not converted between.
    static std::unique_ptr<ProfileConversion> between(const QByteArray& from, const QByteArray& to);

    ProfileConversion(const ProfileConversion&) = delete;
    ProfileConversion& operator=(const ProfileConversion&) = delete;
    ~ProfileConversion();

    // `count` pixels of three bytes, in place. Several threads may convert
    // with one at once.
    void convert(unsigned char* rgb, std::size_t count) const;

    // Whether the conversion is its own rather than LittleCMS'.
    bool isMatrixShaper() const { return transform_ == nullptr; }

private:
    ProfileConversion() = default;
    // Fills the tables and the matrix when both LittleCMS profiles are of
    // primaries and curves only.
    bool takeMatrixShapers(void* from, void* to);

    // The light of each 8-bit value of a channel of `from` times that
    // channel's column of the matrix from `from`'s primaries to `to`'s:
    // what it adds to the light of each of `to`'s channels.
    struct alignas(16) Weighed {
        float toRed, toGreen, toBlue, none;
    };
    std::array<std::array<Weighed, 256>, 3> weighed_{};
    // The 8-bit value of `to` for light i / (encodedSteps - 1), per channel.
    std::array<std::vector<unsigned char>, 3> encoded_;
    void* transform_ = nullptr; // LittleCMS' transform, for other profiles
};
