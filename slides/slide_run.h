#pragma once

#include "jobs/job_runner.h"
#include "slides/probe/probe.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// One generation run: every listed image probed, then its automatic and
// manual pages written into the slideshow folder, image after image in
// list order.
struct SlideRun {
    QString slideshowFolder; // where the pages go, as typed
    QString imageFolder;     // the image list's directory
    QStringList names;       // the image list's entries, in order
    QString delay;           // the checked display time
    bool withComments = false;
    QMap<QString, QString> captions; // by image name, for the comments column
};

// Called once per image, in list order, after it is probed and before its
// pages are put in place, so the window can show it.
using PictureShown = std::function<void(int index, const Picture& picture)>;

// The run as a job for `runner`: the pictures are probed and their pages
// written under hidden names on its workers, several at once, and each
// image's pages are put in place, by a rename, on the runner's thread when
// its turn in the list comes. The job stops at the first image that cannot
// be probed or page that cannot be written, with that error: the pages of
// the images before it stay written, none of a later image is, and the
// hidden files written ahead are removed before `finished`.
// What was written is put on disk, on a worker, before `finished` is
// called, and a failure to do so fails a run that had completed.
JobRunner::Job slideGenerationJob(const JobRunner& runner, const SlideRun& run, PictureShown shown,
                                  std::function<void(const JobRunner::Result&)> finished);

