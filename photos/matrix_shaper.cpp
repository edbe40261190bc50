/*
 * Turns RGB pixels from a source profile into sRGB bytes with table lookups and one integer matrix
 * product. matrixShaperToSrgb() looks the profile's bytes up in a short shared list and calls
 * madeFrom() on a miss. That reads both profiles' curves and matrices, combines the matrices into
 * one and samples the curves into tables. convert() then only reads the finished tables, so it
 * takes no lock.
 */
#include "photos/matrix_shaper.h"

#include "photos/reduced_jpeg.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

#include <lcms2.h>

namespace {

// With 14 bits, a coefficient of at most 2 (2^15) times a level of at most 1 (2^14) gives at most
// 2^29, so three such products and the rounding half stay below 2^31.
constexpr int fractionBits = 14;
constexpr int32_t unit = 1 << fractionBits;

// Matrix coefficients past this, which no camera's profile has, could make
// the fixed-point sums overflow.
constexpr double largestCoefficient = 2.0;

// Owns the handle, which is null when the bytes cannot be opened as a profile; copies are barred
// because each would close it again.
struct Profile {
    cmsHPROFILE handle = nullptr;
    explicit Profile(const QByteArray& bytes)
        : handle(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())))
    {
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    ~Profile()
    {
        if (handle != nullptr)
            cmsCloseProfile(handle);
    }
};

// The profile's curves and its matrix from linear RGB into the connection
// space (a column for each colorant); false for a profile of another kind.
bool readShaper(cmsHPROFILE profile, cmsToneCurve* (&curves)[3], double (&matrix)[3][3])
{
    if (profile == nullptr || cmsGetColorSpace(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile))
        return false;
    const cmsTagSignature colorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    const cmsTagSignature trcs[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorants[c]));
        // The curve still belongs to the profile: it must not be freed by the caller, nor used
        // once the profile is closed.
        curves[c] = static_cast<cmsToneCurve*>(cmsReadTag(profile, trcs[c]));
        if (xyz == nullptr || curves[c] == nullptr)
            return false;
        matrix[0][c] = xyz->X;
        matrix[1][c] = xyz->Y;
        matrix[2][c] = xyz->Z;
    }
    return true;
}

bool inverted(const double (&m)[3][3], double (&inverse)[3][3])
{
    const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A nearly singular matrix has no usable inverse; `inverse` is then left unset.
    if (std::fabs(determinant) < 1e-9)
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cofactor of (j, i), over the determinant.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            // Taking the indices cyclically gives the cofactor its sign: for i = 0, j = 1 this is
            // m[2][1] * m[0][2] - m[2][2] * m[0][1], already negated.
            inverse[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / determinant;
        }
    return true;
}

std::shared_ptr<const MatrixShaper> madeFrom(const QByteArray& profile)
{
    // Both profiles must stay open to the end, as the curves read below are theirs.
    const Profile from(profile), to(srgbProfile());
    cmsToneCurve* inCurves[3] = {};
    cmsToneCurve* outCurves[3] = {};
    double in[3][3], out[3][3], back[3][3];
    if (!readShaper(from.handle, inCurves, in) || !readShaper(to.handle, outCurves, out) || !inverted(out, back))
        return nullptr;
    auto shaper = std::make_shared<MatrixShaper>();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            // Source RGB goes into the connection space first, then out to linear sRGB, hence
            // `back` on the left.
            for (int k = 0; k < 3; ++k)
                sum += back[i][k] * in[k][j];
            if (std::fabs(sum) > largestCoefficient)
                return nullptr;
            shaper->matrix[std::size_t(i * 3 + j)] = int32_t(std::lround(sum * unit));
        }
    for (std::size_t c = 0; c < 3; ++c) {
        // The clamp holds levels within 0 to `unit`, which the sums in convert() rely on not to
        // overflow.
        for (int v = 0; v < 256; ++v)
            shaper->linear[c][std::size_t(v)] =
                int32_t(std::lround(std::clamp(double(cmsEvalToneCurveFloat(inCurves[c], float(v / 255.0))), 0.0, 1.0) * unit));
        cmsToneCurve* reversed = cmsReverseToneCurve(outCurves[c]);
        if (reversed == nullptr)
            return nullptr;
        // One entry more than `unit`, since level() can return `unit` itself.
        shaper->encoded[c].resize(std::size_t(unit) + 1);
        for (int32_t i = 0; i <= unit; ++i)
            shaper->encoded[c][std::size_t(i)] = static_cast<unsigned char>(
                std::lround(std::clamp(double(cmsEvalToneCurveFloat(reversed, float(double(i) / unit))), 0.0, 1.0) * 255));
        cmsFreeToneCurve(reversed);
    }
    return shaper;
}

} // namespace

void MatrixShaper::convert(unsigned char* rgb, std::size_t pixels) const
{
    const int32_t* m = matrix.data();
    // Adding half rounds to nearest: a sum of 2^28 gives 16384, the table's last index. Colours
    // outside sRGB, below 0 or above `unit`, are clamped to its ends.
    const auto level = [](int32_t sum) { return std::clamp((sum + unit / 2) >> fractionBits, 0, unit); };
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
        // All three channels are read before any is written, because each output needs them all.
        const int32_t r = linear[0][rgb[0]], g = linear[1][rgb[1]], b = linear[2][rgb[2]];
        rgb[0] = encoded[0][std::size_t(level(m[0] * r + m[1] * g + m[2] * b))];
        rgb[1] = encoded[1][std::size_t(level(m[3] * r + m[4] * g + m[5] * b))];
        rgb[2] = encoded[2][std::size_t(level(m[6] * r + m[7] * g + m[8] * b))];
    }
}

std::shared_ptr<const MatrixShaper> matrixShaperToSrgb(const QByteArray& profile)
{
    constexpr std::size_t kept = 8;
    static std::mutex mutex;
    static std::deque<std::pair<QByteArray, std::shared_ptr<const MatrixShaper>>> shapers;
    // Held while a shaper is made too, so threads asking for the same new profile make it once.
    const std::lock_guard lock(mutex);
    for (const auto& [bytes, shaper] : shapers)
        if (bytes == profile)
            return shaper;
    std::shared_ptr<const MatrixShaper> shaper = madeFrom(profile);
    // The oldest made goes, however recently used; callers holding it keep it alive.
    if (shapers.size() == kept)
        shapers.pop_front();
    // A null result is kept as well, so an unsuitable profile is not parsed again at each call.
    shapers.emplace_back(profile, shaper);
    return shaper;
}
