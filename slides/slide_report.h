#pragma once

#include <QString>
#include <QStringList>

// The advice appended to the report after the slide pages are written: how
// to add comments (only with the comments column), how to test the
// slideshow and what to upload.
QStringList slideReport(const QString& slideshowFolder, bool withComments);
