#pragma once

// What the tests of the modern presentation's pages share: a show of three
// photos whose names, captions and sizes need every kind of care, and the
// pages expected of it, written by hand in tests/modern/expected/. Inline:
// each test file is an executable of its own.
#include "slides/modern/modern_show.h"
#include "slides/modern/photo_page_names.h"

#include <QString>
#include <QStringList>

// A plain photo with its 2x image and a caption; one whose caption has
// markup and every kind of line break; one whose name needs escaping and
// encoding, without caption or 2x image.
inline ModernShow threePhotoShow()
{
    ModernShow show{QStringLiteral("Château & \"lac\" <Léman>"), 5};
    show.photos = {
        {QStringLiteral("001-Château d'été.jpg"), {}, 1200, 810, true, QStringLiteral("Le château vu du lac")},
        {QStringLiteral("002-Tour.jpg"), {}, 540, 810, true,
         QStringLiteral("Première ligne <b>pas en gras</b> & suite\nDeuxième\r\nTroisième\rQuatrième")},
        {QStringLiteral("Lac \"Léman\" #1 & 50%, <b>.png"), {}, 64, 48},
    };
    QStringList names;
    for (const ModernPhoto& photo : std::as_const(show.photos))
        names << photo.imageName;
    const QStringList pages = photoPageNames(names);
    for (qsizetype i = 0; i < pages.size(); ++i)
        show.photos[i].pageName = pages[i];
    return show;
}

// tests/modern/expected/<name>.
inline QString expectedPage(const QString& name)
{
    return QStringLiteral(KELVORA_TEST_DATA) + QStringLiteral("/../modern/expected/") + name;
}
