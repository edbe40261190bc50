#include "slides/modern/viewer_assets.h"

#include "tests/support/files.h"
#include "tests/support/qt_printers.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// The run writes the script and the style sheet as they are in
// resources/viewer/, and they ask the browser for nothing from elsewhere:
// no address of another site, no import, no font or image of their own.
TEST(ViewerAssets, AreTheProgramsOwnFiles)
{
    const QList<ViewerAsset> assets = viewerAssets();
    ASSERT_EQ(assets.size(), 2);
    const QRegularExpression elsewhere(QStringLiteral("https?:|//[a-z0-9.-]+\\.[a-z]|@import|url\\(|import\\s*\\(|fetch\\("));
    for (const ViewerAsset& asset : assets) {
        SCOPED_TRACE(asset.name.toStdString());
        EXPECT_EQ(asset.bytes, readBytes(QStringLiteral(KELVORA_TEST_DATA "/../../resources/viewer/") + asset.name));
        EXPECT_FALSE(QString::fromUtf8(asset.bytes).contains(elsewhere));
    }
    EXPECT_EQ(assets[0].name, "viewer.js");
    EXPECT_EQ(assets[1].name, "viewer.css");
}
