// From an empty folder to a slideshow played in a browser: the real window
// goes through Steps 1, 2 and 3, then Chromium follows every link.
#include "tests/e2e/e2e_support.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "tests/probe/picture_writer.h"

#include <QComboBox>
#include <QPushButton>

namespace {

struct Options {
    int zip;       // CBZIP index
    int comments;  // CBCommentaires index
    int mode;      // CBMode index, set after the comments choice proposed one
};

const std::vector<PictureFile> pictures{
    {"01 lac é.jpg", 1200, 810}, {"02 #1 100%.png", 810, 810}, {"03 A&B.jpg", 400, 600},
    {"04 l'été.png", 64, 48},
};

} // namespace

class SlideshowInBrowser : public BrowserTest, public ::testing::WithParamInterface<Options> {};

TEST_P(SlideshowInBrowser, EveryPageShowsItsPictureAndEveryLinkLeadsWhereItShould)
{
    const Options options = GetParam();
    const QString folder = home.filePath("Diaporama d'été");
    form->DirectoryEdit1->setText(folder);
    setSelectionIndex(form->CBZIP, options.zip);
    emit form->CBZIP->activated(options.zip);
    setSelectionIndex(form->CBCommentaires, options.comments);
    emit form->CBCommentaires->activated(options.comments);
    form->ButtonEtape1->click();
    for (const PictureFile& picture : pictures)
        ASSERT_TRUE(saveImage(folder + "/images_h810/" + picture.name, drawing(picture)));

    const CoverInput cover{"Château & lac", "Léman<br>été 2025", "Anne-Sophie", options.mode};
    makeSlideshow(*form, cover);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    playInBrowser(expectations({folder, cover, "Léman\nété 2025", options.zip == 0, options.comments == 1, pictures}));
}

INSTANTIATE_TEST_SUITE_P(Options, SlideshowInBrowser,
                         ::testing::Values(Options{0, 0, 0},  // ZIP, slideshow, automatic start
                                           Options{1, 1, 1},  // no ZIP, narration, manual start
                                           Options{0, 1, 0}), // narration started automatically
                         [](const ::testing::TestParamInfo<Options>& test) {
                             const Options& o = test.param;
                             return std::string(o.zip == 0 ? "Zip" : "NoZip") + (o.comments == 1 ? "Narration" : "Slideshow")
                                    + (o.mode == 0 ? "Automatic" : "Manual");
                         });
