#include "cover/cover_template.h"
#include "text/doctype.h"
#include "text/lines.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

// The template comes from the program's resources, linked from a static
// library: reading it here proves the resource reaches the executables.
TEST(CoverTemplate, IsTheSampleCoverPage)
{
    const QString text = coverTemplateText();
    const QStringList lines = linesOf(text);
    ASSERT_EQ(lines.size(), 58);
    EXPECT_TRUE(text.endsWith(u'\n'));
    EXPECT_EQ(lines[0], doctypeLine());
    // The expected file was written from the page's own definition, apart from the resource.
    EXPECT_EQ(text.toUtf8(), readBytes(testData("cover/index.html")).replace("\r\n", "\n"));
}
