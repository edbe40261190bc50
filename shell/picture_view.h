#pragma once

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

    const QImage& picture() const { return picture_; }
    // Replaces the picture and repaints at once, even inside a long handler,
    // unless the view was painted less than a frame ago: a run hands it
    // pictures faster than a screen shows them, so the latest one is
    // painted when that frame is over, those in between never.
    void showPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintNow();

    QImage picture_;
    QElapsedTimer sincePainted_; // since the last paint showPicture asked for
    QTimer* nextFrame_;
};
