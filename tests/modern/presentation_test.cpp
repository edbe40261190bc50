#include "slides/modern/presentation.h"

#include "cover/cover_template.h"
#include "cover/cover_update.h"
#include "slides/modern/modern_cover.h"

#include <gtest/gtest.h>

// CBPresentation's index as the program reads it: only the modern
// presentation's own index is the modern presentation, so that a record of
// a later version's presentation still writes the classic pages.
TEST(Presentation, OnlyItsOwnIndexNamesTheModernPresentation)
{
    const std::pair<int, Presentation> cases[] = {
        {0, Presentation::Classic}, {1, Presentation::Modern}, {-1, Presentation::Classic}, {2, Presentation::Classic}};
    for (const auto& [index, presentation] : cases)
        EXPECT_EQ(presentationAt(index), presentation) << index;
}

TEST(Presentation, EachHasItsOwnCoverTemplateAndUpdate)
{
    const CoverFields fields{"Lac & <montagne>", "sous<br>titre", "lac.zip", "Anne", 1, 0};
    EXPECT_EQ(presentationCoverTemplate(Presentation::Classic), coverTemplateText());
    EXPECT_EQ(presentationCoverTemplate(Presentation::Modern), modernCoverTemplateText());
    const QString tags = "<meta property=\"og:type\" content=\"website\">";
    EXPECT_EQ(updatedPresentationCover(Presentation::Classic, coverTemplateText(), fields, tags),
              updatedCoverText(coverTemplateText(), fields));
    EXPECT_EQ(updatedPresentationCover(Presentation::Modern, modernCoverTemplateText(), fields, tags),
              updatedModernCoverText(modernCoverTemplateText(), fields, tags));
    ASSERT_NE(updatedModernCoverText(modernCoverTemplateText(), fields, tags),
              updatedModernCoverText(modernCoverTemplateText(), fields, QString()));
}
