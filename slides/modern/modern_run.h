#pragma once

#include "jobs/job_runner.h"
#include "slides/slide_run.h"

#include <QString>

#include <functional>

// One run of "Traiter les images" in the modern presentation: the images,
// captions, display time and narration choice of the classic run, and what
// only this presentation's pages name.
struct ModernRun {
    SlideRun slides;
    QString title;         // the slideshow's title, as plain text
    QString publicAddress; // where the slideshow folder is seen online; empty when unknown
};

// The run as a job for `runner`: each listed image probed, and its overview
// thumbnail (thumbnailSize(), from the image itself) and its photo page
// written under hidden names on the workers; the thumbnail is put in place
// on the runner's thread as the image's turn in the list comes, after
// `shown`. Once every image is delivered, the photo pages take their names
// and the overview page and the shared script and style sheet are written,
// each replaced atomically, on a worker. Every page names all the photos,
// so a run that stops, at an image that cannot be probed or read or at a
// cancel, puts no page in place: the pages of the run before stay whole.
// A photo has its 2x image when the slideshow's 2x folder holds a file of
// its name. The photo pages and thumbnails written are noted in the
// slideshow's record, and a run that wrote every page removes those of
// photos no longer in the list that the program wrote (keepModernFiles()).
// What was written is put on disk before `finished`.
JobRunner::Job modernGenerationJob(const JobRunner& runner, const ModernRun& run, PictureShown shown,
                                   std::function<void(const JobRunner::Result&)> finished);
