#pragma once

#include <QString>

// What the user filled in on the cover page's tab. The texts are HTML by
// design and go into the page as typed. The indexes are the combos'
// selection indexes; any value but 0 (-1 included) is the other choice.
struct CoverFields {
    QString title;
    QString subtitle;
    QString zipName;
    QString signature;
    int modeIndex = 0; // 0: the slideshow starts on its automatic pages
    int zipIndex = 0;  // 0: the page offers the ZIP file of the photos
};

// The cover page box's text with the user's fields written into lines 11,
// 12, 22, 29, 42, 46 and 50. Lines are taken by position, whatever the user
// has edited by hand; a position past the end of the text is left out, so
// no line is ever added. The text keeps or lacks its final line break as it
// did before.
QString updatedCoverText(const QString& text, const CoverFields& fields);
