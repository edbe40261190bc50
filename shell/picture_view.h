#pragma once

#include <QImage>
#include <QWidget>

// The preview: shows the probe's picture, already reduced to its drawn
// size, from the top-left corner; the rest shows the tab's background.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    const QImage& picture() const { return picture_; }
    // Replaces the picture and repaints at once, even inside a long handler.
    void showPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
