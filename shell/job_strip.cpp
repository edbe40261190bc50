#include "shell/job_strip.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

QString progressText(int done, int count, bool cancelled)
{
    const QString text = QStringLiteral("%1 / %2").arg(done).arg(count);
    return cancelled ? QStringLiteral("Annulé: ") + text : text;
}

JobStrip::JobStrip(QWidget* panel, QLabel* name, QProgressBar* bar) : panel_(panel), name_(name), bar_(bar) {}

void JobStrip::begin(const QString& name, int count)
{
    name_->setText(name);
    panel_->show();
    stepsPosted_ = count < 0;
    if (stepsPosted_) {
        // Not the end of the job before: the bar waits for this one's count.
        done_ = count_ = 0;
        bar_->setRange(0, 1);
        bar_->reset();
        bar_->setTextVisible(false);
    } else {
        step(0, count);
    }
}

void JobStrip::step(int done, int count)
{
    show(done, count, false);
}

void JobStrip::ended(const JobRunner::Result& result)
{
    if (result.outcome == JobRunner::Outcome::Cancelled)
        show(stepsPosted_ ? done_ : result.delivered, count_, true);
    else if (result.outcome == JobRunner::Outcome::Completed)
        show(count_, count_, false);
}

void JobStrip::show(int done, int count, bool cancelled)
{
    done_ = done;
    count_ = count;
    // The text first, so that whoever follows the bar's value reads the text
    // of that value; an empty job shows a full bar rather than Qt's busy
    // indicator.
    bar_->setFormat(progressText(done, count, cancelled));
    bar_->setTextVisible(true);
    bar_->setRange(0, count > 0 ? count : 1);
    bar_->setValue(count > 0 ? done : 1);
}
