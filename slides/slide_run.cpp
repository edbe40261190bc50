#include "slides/slide_run.h"

#include "slides/slide_pages.h"
#include "text/atomic_file.h"
#include "text/path.h"
#include "text/text_page.h"

#include <future>

namespace {

std::future<Picture> probeAhead(const SlideRun& run, int index)
{
    return std::async(std::launch::async, probePicture, childPath(run.imageFolder, run.names[index]));
}

} // namespace

void runSlideGeneration(const SlideRun& run, const PictureShown& shown)
{
    const int count = int(run.names.size());
    if (count == 0)
        return;
    // The next picture is decoded on a second thread while this one's pages
    // are written, so the run costs little more than its decoding. Results
    // and errors are still taken in list order: a picture that fails stops
    // the run only after the pages of the pictures before it are written.
    std::future<Picture> next = probeAhead(run, 0);
    for (int index = 0; index < count; ++index) {
        const Picture picture = next.get();
        if (index + 1 < count)
            next = probeAhead(run, index + 1);
        shown(index, picture);
        const SlideImage image{index, count, run.names[index], picture.width, picture.height};
        const QString number = QString::number(index);
        writeTextPage(slideshowFilePath(run.slideshowFolder, number + QStringLiteral("-auto.html")),
                      automaticPage(image, run.delay));
        writeTextPage(slideshowFilePath(run.slideshowFolder, number + QStringLiteral("-manu.html")),
                      manualPage(image, run.withComments));
    }
    flushFolder(run.slideshowFolder);
}
