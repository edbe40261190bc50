#include "slides/modern/overview_page.h"
#include "text/text_page.h"

#include "tests/modern/modern_pages.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

// Each expected page was written by hand from the page's format, as a file
// of tests/modern/expected/.
TEST(OverviewPage, IsWrittenExactly)
{
    ModernShow three = threePhotoShow();
    three.publicAddress = QStringLiteral("https://exemple.ch/chillon/");
    // Past the first row, the thumbnails wait until they come into view.
    ModernShow six = threePhotoShow();
    six.photos << six.photos;
    for (qsizetype i = 3; i < 6; ++i)
        six.photos[i].pageName = QStringLiteral("copie-%1.html").arg(i);
    ModernShow none = threePhotoShow();
    none.photos.clear();
    none.publicAddress = QStringLiteral("https://exemple.ch/vide");

    const struct {
        const char* file;
        const ModernShow& show;
    } cases[] = {
        {"overview-three.html", three},
        {"overview-six.html", six},
        // Nothing to start; the sharing tags without a photo.
        {"overview-none.html", none},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeTextPage(dir.filePath(c.file), overviewPage(c.show));
        EXPECT_EQ(readBytes(dir.filePath(c.file)).toStdString(), readBytes(expectedPage(c.file)).toStdString());
    }
}
