#pragma once

#include "slides/probe/probe.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

class QTimer;

// The preview: shows the probe's picture, already reduced to its drawn
// size, from the top-left corner; the rest shows the tab's background.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    // The preview shown, made now when the picture's is still to be made.
    const QImage& picture();
    // Replaces the picture and repaints at once, even inside a long handler,
    // unless the view was painted less than a frame ago: a run hands it
    // pictures faster than a screen shows them, so the latest one is
    // painted when that frame is over, those in between never. A preview
    // still to be made from its reduced picture is made when painted, so
    // only for the pictures painted.
    void showPicture(const Picture& picture);
    void showPicture(const QImage& preview) { showPicture(Picture{0, 0, preview, {}}); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintNow();

    Picture picture_;
    QElapsedTimer sincePainted_; // since the last paint showPicture asked for
    QTimer* nextFrame_;
};
