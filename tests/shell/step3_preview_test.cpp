// The preview during step 3: a run hands it a picture per image, far more
// often than a screen shows frames; it paints at most once a frame, and
// the last picture handed to it is the one left on screen.
#include "shell/picture_view.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CountingView : public PictureView {
public:
    int paints = 0;
    QRgb painted = 0; // the top-left pixel of the picture last painted

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        painted = picture().isNull() ? 0 : picture().pixel(0, 0);
        PictureView::paintEvent(event);
    }
};

QImage filled(int shade)
{
    QImage image(240, 162, QImage::Format_ARGB32);
    image.fill(qRgb(shade, 0, 255 - shade));
    return image;
}

} // namespace

TEST(Step3Preview, PaintsAtMostOnceAFrameAndEndsOnTheLastPicture)
{
    CountingView view;
    view.resize(240, 180);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    const int paintsBefore = view.paints;

    QElapsedTimer elapsed;
    elapsed.start();
    view.showPicture(filled(1)); // the first picture is painted at once
    EXPECT_EQ(view.paints, paintsBefore + 1);
    EXPECT_EQ(view.painted, qRgb(1, 0, 254));
    for (int shade = 2; shade <= 200; ++shade)
        view.showPicture(filled(shade));
    const qint64 spent = elapsed.elapsed();
    // Never two paints within one frame of 16 ms.
    EXPECT_LE(view.paints - paintsBefore, 1 + spent / 16);
    EXPECT_EQ(view.picture().pixel(0, 0), qRgb(200, 0, 55)) << "the view holds the latest picture at once";

    // Once the frame is over, the latest picture is painted, by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.painted == qRgb(200, 0, 55); }, 5000));
}
