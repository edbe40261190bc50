#include "shell/picture_view.h"
#include "slides/probe/preview_size.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(PictureView, DrawsThePreviewFromTheTopLeftCornerAtItsOwnSize)
{
    PictureView view;
    view.resize(240, 180);
    QImage red(240, 162, QImage::Format_ARGB32);
    red.fill(Qt::red);
    view.showPicture(red);
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(239, 161), QColor(Qt::red));
    EXPECT_NE(shown.pixelColor(239, 170), QColor(Qt::red)); // below the picture: the background

    view.showPicture(QImage()); // an empty picture shows nothing
    EXPECT_NE(view.grab().toImage().pixelColor(0, 0), QColor(Qt::red));
}

// A probed picture whose preview is still to be made from its reduced
// picture shows that preview at the size the view draws its picture at.
TEST(PictureView, MakesAPendingPreviewFromTheReducedPicture)
{
    PictureView view;
    view.resize(240, 180);
    QImage reduced(474, 320, QImage::Format_RGB32);
    reduced.fill(Qt::blue);
    view.showPicture(Picture{1200, 810, {}, reduced});
    ASSERT_EQ(view.picture().size(), previewDrawSize(1200, 810));
    EXPECT_EQ(view.picture().pixelColor(10, 10), QColor(Qt::blue));
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(239, 161), QColor(Qt::blue));
    EXPECT_NE(shown.pixelColor(239, 170), QColor(Qt::blue)); // below the preview: the background
}
