#include "slides/slide_run.h"

#include "folder/slideshow_folder.h"
#include "jobs/ordered_job.h"
#include "slides/slide_pages.h"
#include "text/atomic_file.h"
#include "text/path.h"
#include "text/text_page.h"

#include <exception>

namespace {

// One image as a worker leaves it: probed, and its two pages written under
// hidden names, waiting for its turn to be shown and put in place.
struct ImagePages {
    Picture picture;
    StagedFile automatic;
    StagedFile manual;
    // What stopped the writing of its pages, raised when its turn comes,
    // after the picture is shown, where writing them used to fail.
    std::exception_ptr error;
};

ImagePages prepareImage(const SlideRun& run, int index)
{
    ImagePages image{probePicture(childPath(run.imageFolder, run.names[index])), {}, {}, {}};
    const SlideImage slide{index, int(run.names.size()), run.names[index], image.picture.width,
                           image.picture.height, run.captions.value(run.names[index])};
    try {
        image.automatic = StagedFile(slideshowFilePath(run.slideshowFolder, automaticPageName(index)),
                                     textPageBytes(automaticPage(slide, run.delay)));
        image.manual = StagedFile(slideshowFilePath(run.slideshowFolder, manualPageName(index)),
                                  textPageBytes(manualPage(slide, run.withComments)));
    } catch (...) {
        image.error = std::current_exception();
    }
    return image;
}

// The automatic page, then the manual one, as the image's turn came: a
// manual page that could not be written leaves the automatic one in place.
void putPagesInPlace(ImagePages& image)
{
    for (StagedFile* page : {&image.automatic, &image.manual}) {
        if (!page->isWritten())
            std::rethrow_exception(image.error);
        page->putInPlace();
    }
}

} // namespace

JobRunner::Job slideGenerationJob(const JobRunner& runner, const SlideRun& run, PictureShown shown,
                                  std::function<void(const JobRunner::Result&)> finished)
{
    JobRunner::Job job = orderedJob<ImagePages>(
        runner, int(run.names.size()), [run](int index) { return prepareImage(run, index); },
        [shown = std::move(shown)](int index, ImagePages& image) {
            shown(index, image.picture);
            putPagesInPlace(image);
        },
        std::move(finished));
    // The pages written ahead for images after a stop are removed before
    // what was written is put on disk.
    job.closing = [dropUndelivered = std::move(job.closing), folder = run.slideshowFolder] {
        dropUndelivered();
        flushFolder(folder);
    };
    return job;
}
