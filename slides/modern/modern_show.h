#pragma once

#include <QList>
#include <QString>

// One photo of the modern presentation.
struct ModernPhoto {
    QString imageName;      // its file in images_h810
    QString pageName;       // its page, from photoPageNames()
    int width = 0;          // of the image in images_h810, in pixels
    int height = 0;
    bool hasDouble = false; // images_h1620 holds it at twice that size too
    QString caption = {};   // the user's text; empty or blank for none
};

// What every page of the presentation is made from.
struct ModernShow {
    QString title;              // plain text: it is escaped
    int delaySeconds = 5;       // the checked display time; less than 1 is 1
    bool narration = false;     // the captions shown with their photos
    QString publicAddress = {}; // where the slideshow folder is seen online; empty when unknown
    QList<ModernPhoto> photos = {}; // in list order
};

// The photo's text alternative as an attribute's value: its caption on one
// line, or its file name when it has none.
QString photoAlt(const ModernPhoto& photo);

// The photo's image from the page: "images_h810/<name>", encoded.
QString photoSource(const ModernPhoto& photo);

// The image at both densities for a srcset attribute, by their widths, so
// that the browser takes the smaller one wherever it covers the photo's
// place on the screen: "images_h810/<name> 1200w, images_h1620/<name>
// 2400w"; empty when the photo has no 2x image.
QString photoSourceSet(const ModernPhoto& photo);
