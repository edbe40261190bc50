#include "slides/slide_run.h"

#include "slides/slide_pages.h"
#include "text/path.h"
#include "text/text_page.h"

void runSlideGeneration(const SlideRun& run, const PictureShown& shown)
{
    const int count = int(run.names.size());
    for (int index = 0; index < count; ++index) {
        const QString& name = run.names[index];
        const Picture picture = probePicture(childPath(run.imageFolder, name));
        shown(index, picture);
        const SlideImage image{index, count, name, picture.width, picture.height};
        const QString number = QString::number(index);
        writeTextPage(slideshowFilePath(run.slideshowFolder, number + QStringLiteral("-auto.html")),
                      automaticPage(image, run.delay));
        writeTextPage(slideshowFilePath(run.slideshowFolder, number + QStringLiteral("-manu.html")),
                      manualPage(image, run.withComments));
    }
}
