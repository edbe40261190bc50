#pragma once

#include <QString>

// Text as the slideshow's pages hold it, classic and modern alike.

// `text` as HTML text or as an attribute's value: "&", "<", ">" and '"'
// escaped. A text without them is returned as it is, without a copy: most
// names and captions have none.
QString htmlEscaped(const QString& text);

// A caption as HTML text, each line break (LF, CR LF or CR) as <br>.
QString captionAsHtml(const QString& caption);

// A caption as one line of HTML text, for an attribute: its lines joined
// by a space, blanks at either end left out.
QString captionOnOneLine(const QString& caption);

// A file name as one URL path segment: letters, digits and "-._~" as they
// are, every other character percent-encoded from UTF-8, so that a name
// with a space, "#", "%", "?" or accents still leads to its file.
QString urlPathSegment(const QString& name);
