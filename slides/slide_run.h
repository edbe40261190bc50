#pragma once

#include "slides/probe/probe.h"

#include <QString>
#include <QStringList>

#include <functional>

// One generation run: every listed image probed in list order, then its
// automatic and manual pages written into the slideshow folder.
struct SlideRun {
    QString slideshowFolder; // where the pages go, as typed
    QString imageFolder;     // the image list's directory
    QStringList names;       // the image list's entries, in order
    QString delay;           // the checked display time
    bool withComments = false;
};

// Called once per image, after it is probed and before its pages are
// written, so the window can show it.
using PictureShown = std::function<void(int index, const Picture& picture)>;

// Stops at the first image that cannot be probed or page that cannot be
// written, with that error; the pages of the images before it stay written.
void runSlideGeneration(const SlideRun& run, const PictureShown& shown);
