#pragma once

#include <QMap>
#include <QString>

// The cover page's sharing tags (shareTags()), for "Mettre à jour": its card
// shows the first image of the slideshow's image folder, read for its size,
// with its caption from `captions` (by image name), as the overview's card
// does; a card without photo when the folder has no image or the first
// cannot be read. Empty without a public address.
QString coverShareTags(const QString& publicAddress, const QString& title, const QString& slideshowFolder,
                       const QMap<QString, QString>& captions);
