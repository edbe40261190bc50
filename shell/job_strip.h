#pragma once

#include "jobs/job_runner.h"

#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

// The bar's text: "{done} / {count}", and "Annulé: {done} / {count}" once
// a job was cancelled there.
QString progressText(int done, int count, bool cancelled = false);

// The strip below the tabs, seen whatever tab is shown: the name of the
// window's job and how far it got. Hidden until the first job starts, it
// keeps the last job's end in view once that job is over.
class JobStrip {
public:
    JobStrip() = default;
    JobStrip(QWidget* panel, QLabel* name, QProgressBar* bar);

    // Shows the strip for a job. A job of `count` items starts at
    // "0 / {count}"; one that posts its own steps (`count` < 0) shows an
    // empty bar until its first post.
    void begin(const QString& name, int count);
    void step(int done, int count);
    // A cancelled job shows where it stopped: the items it delivered, or the
    // last step it posted; a completed one its bar full. A failed one stays
    // where it was: its error goes to the dialog.
    void ended(const JobRunner::Result& result);

private:
    void show(int done, int count, bool cancelled);

    QPointer<QWidget> panel_;
    QPointer<QLabel> name_;
    QPointer<QProgressBar> bar_;
    bool stepsPosted_ = false;
    int done_ = 0;
    int count_ = 0;
};
