#include "slides/slide_pages.h"
#include "text/text_page.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

// Each expected pair of pages was written by hand from the page formats, as
// files: tests/data/slides/<case>-auto.html and <case>-manu.html.
TEST(SlidePages, AreWrittenExactly)
{
    const struct {
        const char* file;
        SlideImage image;
        QString delay;
        bool withComments;
    } cases[] = {
        {"first", {0, 3, QStringLiteral("01.jpg"), 1200, 810}, QStringLiteral("07"), true},
        {"middle", {1, 3, QStringLiteral("02.jpg"), 540, 810}, QStringLiteral(" 7"), false},
        // Every character a name needs escaped or encoded, and one beyond ASCII.
        {"last", {2, 3, QStringLiteral("Lac \"Léman\" #1 & 50% <b>.jpg"), 1080, 720}, QStringLiteral("5"), true},
        {"single", {0, 1, QStringLiteral("photo_1-a~b.JPG"), 1, 1}, QStringLiteral("10"), false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString automatic = QString::fromLatin1(c.file) + "-auto.html";
        const QString manual = QString::fromLatin1(c.file) + "-manu.html";
        writeTextPage(dir.filePath(automatic), automaticPage(c.image, c.delay));
        writeTextPage(dir.filePath(manual), manualPage(c.image, c.withComments));
        EXPECT_EQ(readBytes(dir.filePath(automatic)), readBytes(testData("slides/" + automatic)));
        EXPECT_EQ(readBytes(dir.filePath(manual)), readBytes(testData("slides/" + manual)));
    }
}
