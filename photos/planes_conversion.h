#pragma once

#include <cstdint>
#include <vector>

class ProfileConversion;

// A picture's planes (luma, then the blue and red colour differences at
// half size both ways) converted to sRGB in place, a row of colour samples
// at a time with the one or two rows of luma they cover. Each colour sample
// and the two by two pixels it covers (fewer on an odd side's last) are
// converted as one colour, their mean: its converted colour differences
// become the sample's, and each pixel's luma moves by as much as the
// mean's luma moved. One conversion serves four pixels, which already
// share their colour differences, and every luma detail stays as it was.
class PlanesConversion {
public:
    // For rows of `width` luma samples.
    PlanesConversion(const ProfileConversion& toSrgb, int width);

    // One row of colour samples of each colour plane and the luma rows it
    // covers: `lowerLuma` null on the last row of an odd height.
    void convertRows(unsigned char* upperLuma, unsigned char* lowerLuma, unsigned char* blue,
                     unsigned char* red);

    // What one holds for rows of `width` luma samples.
    static long long heldBytes(int width);

private:
    const ProfileConversion& toSrgb_;
    int width_;
    std::vector<unsigned char> means_;  // each colour sample's mean colour in RGB, then converted
    std::vector<int> meanLumas_;        // the luma of each mean before it is converted
    std::vector<int16_t> moves_;        // how far the luma of each sample's pixels moves
};
