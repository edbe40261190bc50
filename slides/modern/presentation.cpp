/*
 * Sends each cover operation to the modern or the classic code by the presentation given, and
 * keeps no state.
 */
#include "slides/modern/presentation.h"

#include "cover/cover_template.h"
#include "slides/modern/modern_cover.h"

Presentation presentationAt(int index)
{
    // Only index 1 gives Modern: -1, a list without a selection, falls to Classic too.
    return index == int(Presentation::Modern) ? Presentation::Modern : Presentation::Classic;
}

QString presentationCoverTemplate(Presentation presentation)
{
    return presentation == Presentation::Modern ? modernCoverTemplateText() : coverTemplateText();
}

QString updatedPresentationCover(Presentation presentation, const QString& text, const CoverFields& fields,
                                 const QString& shareTags)
{
    if (presentation == Presentation::Modern)
        return updatedModernCoverText(text, fields, shareTags);
    return updatedCoverText(text, fields);
}
