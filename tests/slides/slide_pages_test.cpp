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

// The comments column shows the image's caption; an image without one (empty
// or blank) keeps its number, so a slideshow without captions is unchanged.
TEST(SlidePages, CommentsColumnShowsTheCaption)
{
    const struct {
        QString caption;
        const char* expected;
    } cases[] = {
        {"Le château de Chillon, \"vu du lac\" <3 & Léman\nSeconde ligne\r\nTroisième, <b>pas en gras</b>",
         "slides/caption-manu.html"},
        {"", "slides/first-manu.html"},
        {" \t\n  ", "slides/first-manu.html"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        SlideImage image{0, 3, QStringLiteral("01.jpg"), 1200, 810, c.caption};
        writeTextPage(dir.filePath("0-manu.html"), manualPage(image, true));
        EXPECT_EQ(readBytes(dir.filePath("0-manu.html")).toStdString(), readBytes(testData(c.expected)).toStdString());
        // Without the column, the caption is kept but not written.
        writeTextPage(dir.filePath("0-manu.html"), manualPage(image, false));
        EXPECT_EQ(readBytes(dir.filePath("0-manu.html")), crlfBytes(manualPage({0, 3, "01.jpg", 1200, 810}, false)));
    }
}
