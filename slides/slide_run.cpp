#include "slides/slide_run.h"

#include "jobs/ordered_job.h"
#include "slides/slide_pages.h"
#include "text/atomic_file.h"
#include "text/path.h"
#include "text/text_page.h"

namespace {

void writePages(const SlideRun& run, int index, const Picture& picture)
{
    const int count = int(run.names.size());
    const SlideImage image{index, count, run.names[index], picture.width, picture.height,
                           run.captions.value(run.names[index])};
    const QString number = QString::number(index);
    writeTextPage(slideshowFilePath(run.slideshowFolder, number + QStringLiteral("-auto.html")),
                  automaticPage(image, run.delay));
    writeTextPage(slideshowFilePath(run.slideshowFolder, number + QStringLiteral("-manu.html")),
                  manualPage(image, run.withComments));
}

} // namespace

JobRunner::Job slideGenerationJob(const JobRunner& runner, const SlideRun& run, PictureShown shown,
                                  std::function<void(const JobRunner::Result&)> finished)
{
    JobRunner::Job job = orderedJob<Picture>(
        runner, int(run.names.size()),
        [run](int index) { return probePicture(childPath(run.imageFolder, run.names[index])); },
        [run, shown = std::move(shown)](int index, const Picture& picture) {
            shown(index, picture);
            writePages(run, index, picture);
        },
        std::move(finished));
    job.closing = [folder = run.slideshowFolder] { flushFolder(folder); };
    return job;
}
