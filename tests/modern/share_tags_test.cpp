#include "slides/modern/share_tags.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

// The tags with a photo are in the expected photo pages; here, the cases
// where there is no address, or no photo to show.
TEST(ShareTags, NeedAnAddressAndShowAPhotoWhenThereIsOne)
{
    const ModernPhoto photo{QStringLiteral("01.jpg"), QStringLiteral("01.html"), 1200, 810};
    const struct {
        const char* what;
        QString address;
        const ModernPhoto* photo;
        QString tags;
    } cases[] = {
        {"no address", {}, &photo, {}},
        {"no photo", QStringLiteral("http://exemple.ch/d"), nullptr,
         QStringLiteral("<meta property=\"og:type\" content=\"website\"><meta property=\"og:title\" content=\"A &amp; B\">"
                        "<meta property=\"og:url\" content=\"http://exemple.ch/d/apercu.html\">"
                        "<meta name=\"twitter:card\" content=\"summary\">")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shareTags(c.address, QStringLiteral("apercu.html"), QStringLiteral("A & B"), c.photo), c.tags);
    }
}
