#include "slides/modern/modern_cover.h"
#include "text/text_page.h"

#include "tests/modern/modern_pages.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

const CoverFields sampleFields{QStringLiteral("Château de Chillon"),
                               QStringLiteral("vu depuis le lac Léman<br>15 juillet 2009"),
                               QStringLiteral("Chillon.zip"), QStringLiteral("Vandremo"), 0, 0};

} // namespace

// The sample is what an update writes for the sample's own fields, so a
// user who changes nothing gets the page the window showed.
TEST(ModernCover, SampleIsItsOwnUpdate)
{
    const QString sample = modernCoverTemplateText();
    EXPECT_EQ(sample.count(u'\n'), 26);
    EXPECT_TRUE(sample.endsWith(u'\n'));
    EXPECT_EQ(updatedModernCoverText(sample, sampleFields, {}), sample);
}

// Each expected page was written by hand from the template, as a file of
// tests/modern/expected/.
TEST(ModernCover, FieldsAreWrittenExactly)
{
    const CoverFields automaticWithZip{QStringLiteral("Lac & \"quai\""), QStringLiteral("Léman<br><i>été</i>"),
                                       QStringLiteral("Photos d'été #1.zip"), QStringLiteral("<b>Anne</b>"), 0, 0};
    CoverFields manualWithoutZip = automaticWithZip;
    manualWithoutZip.modeIndex = 1;
    manualWithoutZip.zipIndex = -1; // no selection is the other choice
    const struct {
        const char* file;
        const CoverFields& fields;
        QString shareTags;
    } cases[] = {
        {"cover-automatic.html", automaticWithZip, {}},
        // The download section left as a comment; the sharing tags after the style sheet.
        {"cover-manual.html", manualWithoutZip, QStringLiteral("<meta property=\"og:type\" content=\"website\">")},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeTextFile(dir.filePath(c.file), updatedModernCoverText(modernCoverTemplateText(), c.fields, c.shareTags));
        EXPECT_EQ(readBytes(dir.filePath(c.file)).toStdString(), readBytes(expectedPage(c.file)).toStdString());
    }
}

// Lines are taken by position whatever the hand edits: none is added past
// the end, and the final line break stays as it was.
TEST(ModernCover, HandEditsKeepTheirShape)
{
    QStringList lines;
    for (int i = 0; i < 15; ++i)
        lines << QStringLiteral("ligne %1").arg(i);
    const QString short15 = lines.join(u'\n');
    QStringList updated = lines;
    updated[5] = QStringLiteral("<title>Château de Chillon</title>");
    updated[8] = QStringLiteral("<link rel=\"stylesheet\" href=\"viewer.css\">");
    updated[12] = QStringLiteral("<h1>Château de Chillon</h1>");
    updated[13] = QStringLiteral("<p class=\"subtitle\">vu depuis le lac Léman<br>15 juillet 2009</p>");
    updated[14] = QStringLiteral("<p class=\"start\"><a href=\"apercu.html?lecture\">Visionner le diaporama</a></p>");
    const struct {
        const char* what;
        QString text;
        QString expected;
    } cases[] = {
        {"without a final break", short15, updated.join(u'\n')},
        {"with one", short15 + u'\n', updated.join(u'\n') + u'\n'},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(updatedModernCoverText(c.text, sampleFields, {}), c.expected);
    }
}
