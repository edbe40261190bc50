/*
 * Paints previews no faster than one per frame and keeps only the latest picture handed over.
 * showPicture() paints at once or starts the timer; both ways lead through paintNow() to
 * paintEvent().
 */
#include "shell/picture_view.h"

#include <QPainter>
#include <QTimer>

namespace {

// One frame of a 60 Hz screen.
constexpr int frameMs = 16;

} // namespace

PictureView::PictureView(QWidget* parent) : QWidget(parent), nextFrame_(new QTimer(this))
{
    setFocusPolicy(Qt::NoFocus);
    nextFrame_->setSingleShot(true);
    connect(nextFrame_, &QTimer::timeout, this, &PictureView::paintNow);
}

const QImage& PictureView::picture()
{
    // A non-null `reduced` means the preview is still owed; clearing it makes later calls return
    // the stored one.
    if (!picture_.reduced.isNull()) {
        picture_.preview = previewOf(picture_);
        picture_.reduced = QImage();
    }
    return picture_.preview;
}

void PictureView::showPicture(const Picture& picture)
{
    picture_ = picture;
    if (nextFrame_->isActive())
        return; // the frame's paint is already due and will show this one
    if (sincePainted_.isValid() && sincePainted_.elapsed() < frameMs) {
        // Painted 5 ms ago, the view waits the 11 ms left.
        nextFrame_->start(int(frameMs - sincePainted_.elapsed()));
        return;
    }
    paintNow();
}

void PictureView::paintNow()
{
    sincePainted_.start();
    repaint();
}

void PictureView::paintEvent(QPaintEvent*)
{
    const QImage& preview = picture();
    if (preview.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, preview);
}
