/*
 * Turns the user's fields into whole replacement lines, each paired with its position, and lets
 * withLinesReplaced put them into the text.
 */
#include "cover/cover_update.h"

#include "folder/slideshow_folder.h"
#include "text/lines.h"

#include <utility>

using namespace Qt::StringLiterals;

QString updatedCoverText(const QString& text, const CoverFields& fields)
{
    const bool automaticStart = fields.modeIndex == 0;
    const bool withZip = fields.zipIndex == 0;
    const std::pair<qsizetype, QString> replacements[] = {
        {11, u"    <FONT SIZE=5>"_s + fields.title + u"<BR></FONT>"_s},
        {12, u"    <FONT SIZE=4><B>"_s + fields.subtitle + u"</B></FONT>"_s},
        {22, u"    <A HREF=\""_s + (automaticStart ? automaticPageName(0) : manualPageName(0)) + u"\">"_s},
        // Without a ZIP file the whole download column becomes a comment.
        {29, withZip ? u"    <TD>"_s : u"    <!-- <TD>"_s},
        {42, u"    <A HREF=\""_s + fields.zipName + u"\">"_s},
        {46, withZip ? u"    </TD>"_s : u"    </TD> -->"_s},
        {50, u"    <I>"_s + fields.signature + u"</I>"_s},
    };

    return withLinesReplaced(text, replacements);
}
