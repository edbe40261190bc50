#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A file every page of the modern presentation shares, as the run writes
// it into the slideshow folder.
struct ViewerAsset {
    QString name; // viewer.js, viewer.css
    QByteArray bytes;
};

// The presentation's script and style sheet, from the program's resources:
// the program's own, they fetch nothing from anywhere else.
QList<ViewerAsset> viewerAssets();
