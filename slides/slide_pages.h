#pragma once

#include <QString>
#include <QStringList>

// One image of the slideshow as its two pages show it.
struct SlideImage {
    int index = 0; // position in the image list, from 0; below count
    int count = 0; // number of images in the list
    QString name;  // file name in the image folder
    int width = 0;
    int height = 0;
    QString caption = {}; // the user's text for the comments column; empty or blank for none
};

// The automatic page {index}-auto.html: 10 lines. It shows the image and,
// after `delay` seconds (the checked display time, written as typed), moves
// on to the next image's automatic page, or from the last one to the cover.
QStringList automaticPage(const SlideImage& image, const QString& delay);

// The manual page {index}-manu.html: 17 lines, 18 with the comments column.
// Its links go back, forward (to the cover page past either end), to the
// automatic page of the same image, and to the cover page. The comments
// column shows the image's caption as HTML text, each line break as <br>,
// or the image's number when it has none.
QStringList manualPage(const SlideImage& image, bool withComments);
