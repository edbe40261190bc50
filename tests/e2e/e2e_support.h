#pragma once

// What the browser tests share: the pictures they draw, Steps 2 and 3
// through the window, and the play script run on the result.
#include "tests/shell/window_fixture.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <vector>

struct PictureFile {
    QString name;
    int width;
    int height;
};

// A plain two-colour drawing of the picture's size, to save with saveImage().
QImage drawing(const PictureFile& picture);

// What the user types on "Etape 2", and the start mode (CBMode index).
struct CoverInput {
    QString title;
    QString subtitle;
    QString signature;
    int mode;
};

// Fills "Etape 2", updates and saves the cover page, then makes the pages of
// the list on "Etape 3" and waits for that job to end.
void makeSlideshow(TForm1& form, const CoverInput& cover);

// What the play script checks in the slideshow folder.
struct Playback {
    QString folder;
    CoverInput cover;
    QString subtitleText; // the subtitle as the browser shows it
    bool withZip;
    bool withComments;
    std::vector<PictureFile> images;
};

QJsonObject expectations(const Playback& playback);

// A window test that is skipped where the browser cannot run.
class BrowserTest : public WindowTest {
protected:
    void SetUp() override;

    // Plays the slideshow in headless Chromium, the browser's files in this
    // test's temporary folder; a failed check fails the test with its reason.
    void playInBrowser(const QJsonObject& expected);
};
