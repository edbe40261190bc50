#include "photos/profile_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <lcms2.h>
#include <lcms2_plugin.h>

namespace {

// Steps of the table from light back to 8 bits: fine enough that near
// black, where the sRGB curve is steepest, a step is a tenth of a level.
constexpr int encodedSteps = 1 << 15;

// Tags that make LittleCMS convert through tables of its own rather than
// through the primaries and curves.
constexpr cmsTagSignature lutTags[] = {
    cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag,
    cmsSigDToB0Tag, cmsSigDToB1Tag, cmsSigDToB2Tag, cmsSigDToB3Tag, cmsSigBToD0Tag, cmsSigBToD1Tag,
    cmsSigBToD2Tag, cmsSigBToD3Tag,
};

constexpr cmsTagSignature colorantTags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
constexpr cmsTagSignature curveTags[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

// An RGB profile of primaries and curves only, in XYZ.
bool primariesAndCurvesOnly(cmsHPROFILE profile)
{
    if (cmsGetColorSpace(profile) != cmsSigRgbData || cmsGetPCS(profile) != cmsSigXYZData ||
        !cmsIsMatrixShaper(profile))
        return false;
    return std::none_of(std::begin(lutTags), std::end(lutTags),
                        [&](cmsTagSignature tag) { return cmsIsTag(profile, tag); });
}

// From the profile's light to XYZ: its primaries as columns.
bool primaries(cmsHPROFILE profile, cmsMAT3& matrix)
{
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorantTags[c]));
        if (xyz == nullptr)
            return false;
        matrix.v[0].n[c] = xyz->X;
        matrix.v[1].n[c] = xyz->Y;
        matrix.v[2].n[c] = xyz->Z;
    }
    return true;
}

const cmsToneCurve* curveOf(cmsHPROFILE profile, int channel)
{
    return static_cast<const cmsToneCurve*>(cmsReadTag(profile, curveTags[channel]));
}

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

} // namespace

std::unique_ptr<ProfileConversion> ProfileConversion::between(const QByteArray& from, const QByteArray& to)
{
    const Profile in(from), out(to);
    if (in.handle == nullptr || out.handle == nullptr)
        return nullptr;
    std::unique_ptr<ProfileConversion> conversion(new ProfileConversion);
    if (conversion->takeMatrixShapers(in.handle, out.handle))
        return conversion;
    conversion->transform_ = cmsCreateTransform(in.handle, TYPE_RGB_8, out.handle, TYPE_RGB_8,
                                                INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (conversion->transform_ == nullptr)
        return nullptr;
    return conversion;
}

bool ProfileConversion::takeMatrixShapers(void* from, void* to)
{
    cmsMAT3 inPrimaries, outPrimaries, outInverse, matrix;
    if (!primariesAndCurvesOnly(from) || !primariesAndCurvesOnly(to) || !primaries(from, inPrimaries) ||
        !primaries(to, outPrimaries) || !_cmsMAT3inverse(&outPrimaries, &outInverse))
        return false;
    _cmsMAT3per(&matrix, &outInverse, &inPrimaries);
    for (int c = 0; c < 3; ++c) {
        const cmsToneCurve* inCurve = curveOf(from, c);
        const cmsToneCurve* outCurve = curveOf(to, c);
        // Reversed as LittleCMS reverses the curve of a profile converted to.
        cmsToneCurve* reversed = outCurve != nullptr ? cmsReverseToneCurveEx(4096, outCurve) : nullptr;
        if (inCurve == nullptr || reversed == nullptr) {
            if (reversed != nullptr)
                cmsFreeToneCurve(reversed);
            return false;
        }
        // The light of each 8-bit value, times the matrix's column of this channel.
        const float toRed = float(matrix.v[0].n[c]), toGreen = float(matrix.v[1].n[c]),
                    toBlue = float(matrix.v[2].n[c]);
        for (std::size_t v = 0; v < 256; ++v) {
            const float light = cmsEvalToneCurveFloat(inCurve, float(v) / 255.0f);
            weighed_[std::size_t(c)][v] = {toRed * light, toGreen * light, toBlue * light, 0.0f};
        }
        std::vector<unsigned char>& encoded = encoded_[std::size_t(c)];
        encoded.resize(encodedSteps);
        for (int i = 0; i < encodedSteps; ++i) {
            const float value = cmsEvalToneCurveFloat(reversed, float(i) / float(encodedSteps - 1));
            encoded[std::size_t(i)] = static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
        }
        cmsFreeToneCurve(reversed);
    }
    return true;
}

ProfileConversion::~ProfileConversion()
{
    if (transform_ != nullptr)
        cmsDeleteTransform(transform_);
}

void ProfileConversion::convert(unsigned char* rgb, std::size_t count) const
{
    if (transform_ != nullptr) {
        // Made with no cache of the last pixel, the transform may serve several threads at once.
        cmsDoTransform(transform_, rgb, rgb, cmsUInt32Number(count));
        return;
    }
    // Everything read through locals, which the stores of bytes cannot change.
    const Weighed* weighedR = weighed_[0].data();
    const Weighed* weighedG = weighed_[1].data();
    const Weighed* weighedB = weighed_[2].data();
    const unsigned char* encodedR = encoded_[0].data();
    const unsigned char* encodedG = encoded_[1].data();
    const unsigned char* encodedB = encoded_[2].data();
    constexpr float last = float(encodedSteps - 1);
    const auto step = [](float light) { return std::size_t(std::min(std::max(light, 0.0f), 1.0f) * last + 0.5f); };
    unsigned char* p = rgb;
    unsigned char* const end = rgb + count * 3;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(last),
                 half = _mm_set1_ps(0.5f);
    // The three channels side by side, each channel's weighed light added
    // in the order of the matrix's columns, as the plain loop adds them.
    for (; p != end; p += 3) {
        const __m128 light = _mm_add_ps(
            _mm_add_ps(_mm_load_ps(&weighedR[p[0]].toRed), _mm_load_ps(&weighedG[p[1]].toRed)),
            _mm_load_ps(&weighedB[p[2]].toRed));
        const __m128 clamped = _mm_min_ps(_mm_max_ps(light, zero), one);
        const __m128i steps = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale), half));
        p[0] = encodedR[_mm_cvtsi128_si32(steps)];
        p[1] = encodedG[_mm_extract_epi16(steps, 2)];
        p[2] = encodedB[_mm_extract_epi16(steps, 4)];
    }
#endif
    for (; p != end; p += 3) {
        const Weighed& r = weighedR[p[0]];
        const Weighed& g = weighedG[p[1]];
        const Weighed& b = weighedB[p[2]];
        const unsigned char red = encodedR[step(r.toRed + g.toRed + b.toRed)];
        const unsigned char green = encodedG[step(r.toGreen + g.toGreen + b.toGreen)];
        const unsigned char blue = encodedB[step(r.toBlue + g.toBlue + b.toBlue)];
        p[0] = red;
        p[1] = green;
        p[2] = blue;
    }
}
