#include "shell/picture_view.h"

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
