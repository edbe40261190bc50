// Every file of tests/data/probe/malformed holds one fault, named by the
// file: each must fail with the message of that fault, never load, hang
// or crash.
#include "slides/probe/probe.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <QDir>

#include <map>
#include <string>

namespace {

// Ties the fixture folder and the table below to each other in both directions. A new fixture
// needs its file and its entry together: either one alone fails the test.
TEST(Malformed, EveryFixtureFailsWithItsMessage)
{
    // Keys are exact file names, case included. A name entered twice would collapse into one
    // entry, as a map keeps the first, and the count below would then no longer match the folder.
    // Many fixtures share a message, so a match shows which check refused the file only as closely
    // as the text does. Messages about size quote the declared sides, so they also prove that the
    // header was read correctly: 2147483647 is 2^31 - 1, the largest signed 32-bit width.
    const std::map<std::string, std::string> messages = {
        {"bmp-bitfields-at-24-bits.bmp",        "Unsupported BMP format"},
        {"bmp-bitfields-masks-missing.bmp",     "Invalid BMP header"},
        {"bmp-core-depth-16.bmp",               "Unsupported BMP format"},
        {"bmp-depth-7.bmp",                     "Unsupported BMP format"},
        {"bmp-file-header-cut-short.bmp",       "Invalid BMP header"},
        {"bmp-height-of-minus-2-to-the-31.bmp", "Invalid BMP header"},
        {"bmp-info-header-cut-short.bmp",       "Invalid BMP header"},
        {"bmp-jpeg-compression.bmp",            "Unsupported BMP format"},
        {"bmp-negative-width.bmp",              "Invalid BMP header"},
        {"bmp-rle8-at-24-bits.bmp",             "Unsupported BMP format"},
        {"bmp-unknown-header-size.bmp",         "Unsupported BMP format"},
        {"bmp-width-above-the-cap.bmp",         "Picture too large to read: 2147483647 x 2 pixels"},
        {"cursor-header-cut-short.cur",         "Invalid cursor header"},
        {"cursor-image-header-cut-short.cur",   "Invalid cursor image"},
        {"cursor-type-0.cur",                   "Invalid cursor header"},
        {"icns-1-bit-mask-missing.icns",        "Invalid ICNS image"},
        {"icns-element-length-under-8.icns",    "Invalid ICNS header"},
        {"icns-header-cut-short.icns",          "Invalid ICNS header"},
        {"icns-length-under-8.icns",            "Invalid ICNS header"},
        {"icns-magic-wrong.icns",               "Invalid ICNS header"},
        {"icns-only-jpeg-2000.icns",            "Unsupported ICNS image"},
        {"icns-png-damaged.icns",               "Wrong image format"},
        {"icns-run-past-its-channel.icns",      "Invalid ICNS image"},
        {"icns-runs-cut-short.icns",            "Invalid ICNS image"},
        {"icon-directory-cut-short.ico",        "Invalid icon header"},
        {"icon-image-header-size-20.ico",       "Unsupported icon image"},
        {"icon-image-past-the-end.ico",         "Invalid icon image"},
        {"icon-image-rle8.ico",                 "Unsupported icon image"},
        {"icon-image-width-above-the-cap.ico",  "Picture too large to read: 2147483647 x 2 pixels"},
        {"icon-png-image-damaged.ico",          "Wrong image format"},
        {"icon-reserved-not-0.ico",             "Invalid icon header"},
        {"icon-type-3.ico",                     "Invalid icon header"},
        {"pnm-16-bit-raster-cut-short.pgm",     "Invalid PNM pixel data"},
        {"pnm-height-missing.pgm",              "Invalid PNM header"},
        {"pnm-magic-only.pbm",                  "Invalid PNM header"},
        {"pnm-magic-p7.ppm",                    "Invalid PNM header"},
        {"pnm-maxval-0.pgm",                    "Invalid PNM header"},
        {"pnm-maxval-65536.ppm",                "Invalid PNM header"},
        {"pnm-no-blank-after-header.ppm",       "Invalid PNM header"},
        {"pnm-plain-bit-not-0-or-1.pbm",        "Invalid PNM pixel data"},
        {"pnm-plain-raster-cut-short.ppm",      "Invalid PNM pixel data"},
        {"pnm-plain-value-above-maxval.pgm",    "Invalid PNM pixel data"},
        {"pnm-raster-cut-short.ppm",            "Invalid PNM pixel data"},
        {"pnm-width-above-32-bits.pbm",         "Invalid PNM header"},
        {"pnm-width-above-the-cap.pbm",         "Picture too large to read: 2000000 x 1 pixels"},
        {"pnm-width-not-a-number.pgm",          "Invalid PNM header"},
        {"xpm-16-characters-a-pixel.xpm",       "Invalid XPM header"},
        {"xpm-colour-without-key.xpm",          "Invalid XPM data"},
        {"xpm-comment-missing.xpm",             "Invalid XPM header"},
        {"xpm-negative-width.xpm",              "Invalid XPM header"},
        {"xpm-no-colour.xpm",                   "Invalid XPM header"},
        {"xpm-pixels-above-the-cap.xpm",        "Picture too large to read: 5000 x 5000 pixels"},
        {"xpm-pixels-cut-short.xpm",            "Invalid XPM data"},
        {"xpm-side-above-32767.xpm",            "Picture too large to read: 32768 x 1 pixels"},
        {"xpm-three-values.xpm",                "Invalid XPM header"},
        {"xpm-values-missing.xpm",              "Invalid XPM header"},
    };
    // Subfolders and hidden files are not listed, so they need no entry. Sorting by name keeps the
    // order of failures the same on every machine.
    const QDir folder(testData(QStringLiteral("probe/malformed")));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    // File names in a folder are distinct, so equal counts together with a successful lookup for
    // each file mean that both sides hold the same names. A missing or empty folder is caught here
    // too, where the loop alone would pass without checking anything. EXPECT lets the loop go on
    // and name a file that has no entry.
    EXPECT_EQ(std::size_t(names.size()), messages.size()) << "a fixture without its message, or the other way round";
    // The loop walks the files, not the table, so an entry whose file is gone shows up only in the
    // count above.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto message = messages.find(name.toStdString());
        // Has to stop the test, because the next line reads through the iterator and end() has no
        // message. The fixtures sorted after this one are then not probed in that run.
        ASSERT_NE(message, messages.end()) << "no message for this fixture";
        // The fixture goes in by its path, so opening and reading the file is part of what is
        // tested. A fixture that loads without an error yields an empty text, which equals none of
        // the messages and so fails here.
        EXPECT_EQ(errorOf([&] { probePicture(folder.filePath(name)); }).toStdString(), message->second);
    }
}

} // namespace
