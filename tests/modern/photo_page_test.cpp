#include "slides/modern/photo_page.h"
#include "text/text_page.h"

#include "tests/modern/modern_pages.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

// Each expected page was written by hand from the page's format, as a file
// of tests/modern/expected/.
TEST(PhotoPage, IsWrittenExactly)
{
    const ModernShow show = threePhotoShow();
    ModernShow narration = show;
    narration.narration = true;
    narration.delaySeconds = 12;
    narration.publicAddress = QStringLiteral("https://exemple.ch/photos/chillon");
    ModernShow single = show;
    single.photos = {show.photos[2]};
    single.delaySeconds = 0;
    single.publicAddress = QStringLiteral("https://exemple.ch/a&b/");

    const struct {
        const char* file;
        const ModernShow& show;
        qsizetype index;
    } cases[] = {
        // The caption is the text alternative only; no 2x image for the next one.
        {"photo-first.html", show, 0},
        // A caption shown, markup escaped; the sharing tags; the 2x image of both.
        {"photo-middle.html", narration, 1},
        // No caption: the file name is the text alternative; the cover page next.
        {"photo-last.html", narration, 2},
        // The cover page before and after; the delay at least 1 second.
        {"photo-single.html", single, 0},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeTextPage(dir.filePath(c.file), photoPage(c.show, c.index));
        EXPECT_EQ(readBytes(dir.filePath(c.file)).toStdString(), readBytes(expectedPage(c.file)).toStdString());
    }
}

// A narration's blank caption shows nothing under its photo, and the photo
// keeps its file name as its text alternative.
TEST(PhotoPage, BlankCaptionIsNone)
{
    ModernShow show = threePhotoShow();
    show.narration = true;
    ModernShow blank = show;
    blank.photos[2].caption = QStringLiteral(" \t\r\n ");
    EXPECT_EQ(photoPage(blank, 2), photoPage(show, 2));
}
