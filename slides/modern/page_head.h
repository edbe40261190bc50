#pragma once

#include <QString>
#include <QStringList>

// The first lines of every page of the modern presentation, up to and
// including <head>'s end: HTML5 in French, UTF-8, laid out for the
// device's width, `inlineScript` (a line run before anything waits for the
// style sheet; empty for none), kept out of search engines as the classic
// pages are, without an icon, `shareTags` (empty for none), the shared style
// sheet and the shared script. The title is plain text.
QStringList pageHead(const QString& title, const QString& shareTags, const QString& inlineScript = {});
