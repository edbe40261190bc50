/*
 * Fills the cover page by replacing whole lines of its text by number. The numbers in the table
 * are tied to the template: a line added or removed there shifts all those after it, and the table
 * must follow. The template is read from the program's resources, while the update works on
 * whatever text the caller passes.
 */
#include "slides/modern/modern_cover.h"

#include "folder/slideshow_folder.h"
#include "text/html_text.h"
#include "text/lines.h"

#include <QFile>
#include <QtGlobal>

#include <utility>

using namespace Qt::StringLiterals;

QString modernCoverTemplateText()
{
    // The library is static: naming the resource's initialiser here is what
    // links the template into every program that shows it.
    Q_INIT_RESOURCE(modern);
    QFile file(u":/modern/modern_cover.html"_s);
    // qFatal() ends the program, so the read below has an open file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The modern cover template is missing from the program's resources");
    return QString::fromUtf8(file.readAll());
}

QString updatedModernCoverText(const QString& text, const CoverFields& fields, const QString& shareTags)
{
    // Entry 0 of the mode combo stands for the automatic start, and entry 0 of the ZIP combo for
    // offering the file.
    const bool automaticStart = fields.modeIndex == 0;
    const bool withZip = fields.zipIndex == 0;
    // Escaped once for both places that show it, the page's title and its heading.
    const QString title = htmlEscaped(fields.title);
    const std::pair<qsizetype, QString> replacements[] = {
        {5, u"<title>"_s + title + u"</title>"_s},
        {8, u"<link rel=\"stylesheet\" href=\""_s + viewerStyleName + u"\">"_s + shareTags},
        {12, u"<h1>"_s + title + u"</h1>"_s},
        {13, u"<p class=\"subtitle\">"_s + fields.subtitle + u"</p>"_s},
        {14, u"<p class=\"start\"><a href=\""_s + overviewPageName + (automaticStart ? u"?lecture"_s : u"?debut"_s)
                 + u"\">Visionner le diaporama</a></p>"_s},
        // Without a ZIP file the whole download section becomes a comment.
        {16, withZip ? u"<section>"_s : u"<!-- <section>"_s},
        {19, u"<p><a href=\""_s + urlPathSegment(fields.zipName) + u"\">Télécharger toutes les photos</a></p>"_s},
        {21, withZip ? u"</section>"_s : u"</section> -->"_s},
        {23, u"<footer><p>"_s + fields.signature + u"</p></footer>"_s},
    };

    return withLinesReplaced(text, replacements);
}
