#include "slides/modern/photo_page.h"

#include "folder/slideshow_folder.h"
#include "text/html_text.h"
#include "slides/modern/page_head.h"
#include "slides/modern/photo_page_names.h"
#include "slides/modern/share_tags.h"

#include <QStringBuilder>

#include <algorithm>

namespace {

bool showsCaption(const ModernShow& show, const ModernPhoto& photo)
{
    return show.narration && !photo.caption.trimmed().isEmpty();
}

// The width the style sheet gives the photo, for the browser to choose
// between the two images before it lays the page out, in viewer.css's
// lengths: the screen's width, or the height between the title and the
// controls at the photo's ratio where that is narrower; on a phone held
// sideways, the controls beside the photo; on a wide screen, its caption.
QString photoSizes(const ModernPhoto& photo, bool withCaption)
{
    const QString ratio = QString::number(photo.width) % u" / " % QString::number(photo.height);
    const QString besideCaption = withCaption
        ? QString(u"(min-aspect-ratio: 4/3) and (min-height: 35rem) min(100vw - 18rem, (100vh - 5rem) * " % ratio
                  % u"), ")
        : QString();
    return u"(orientation: landscape) and (max-height: 35rem) min(100vw - 15rem, 100vh * " % ratio % u"), "
        % besideCaption % u"min(100vw, (100vh - 5rem) * " % ratio % u')';
}

// The photo at its size, its ratio for the style sheet to fit it in the
// screen before it is loaded, so that nothing moves when it is.
QString imageTag(const ModernPhoto& photo, bool withCaption)
{
    const QString width = QString::number(photo.width);
    const QString height = QString::number(photo.height);
    const QString sourceSet = photoSourceSet(photo);
    return u"<img src=\"" % photoSource(photo) % u'"'
        % (sourceSet.isEmpty() ? QString()
                               : u" srcset=\"" % sourceSet % u"\" sizes=\"" % photoSizes(photo, withCaption) % u'"')
        % u" width=\"" % width
        % u"\" height=\"" % height % u"\" style=\"--r:" % width % u'/' % height % u"\" alt=\"" % photoAlt(photo)
        % u"\" fetchpriority=\"high\">";
}

QString figure(const ModernShow& show, const ModernPhoto& photo)
{
    const bool withCaption = showsCaption(show, photo);
    return u"<main><figure>" % imageTag(photo, withCaption)
        % (withCaption ? u"<figcaption>" % captionAsHtml(photo.caption) % u"</figcaption>" : QString())
        % u"</figure></main>";
}

// The link to a neighbour's page of `show`, naming its image for the script
// to fetch ahead when `preloaded`; past either end, the cover page.
QString neighbourLink(const ModernShow& show, QLatin1String rel, const ModernPhoto* photo, const QString& label,
                      bool preloaded)
{
    if (!photo)
        return u"<a rel=\"" % rel % u"\" href=\"" % coverPageName % u"\">" % label % u"</a>";
    QString data;
    if (preloaded) {
        const QString sourceSet = photoSourceSet(*photo);
        data = u" data-src=\"" % photoSource(*photo) % u'"'
            % (sourceSet.isEmpty() ? QString()
                                   : u" data-srcset=\"" % sourceSet % u"\" data-sizes=\""
                                         % photoSizes(*photo, showsCaption(show, *photo)) % u'"');
    }
    return u"<a rel=\"" % rel % u"\" href=\"" % photo->pageName % u'"' % data % u'>' % label % u"</a>";
}

// The visitor sets the delay from the display time up to ten times it.
QString delayControl(int delay)
{
    const QString seconds = QString::number(delay);
    return u"<label id=\"duree\" hidden>Durée <input type=\"range\" min=\"" % seconds % u"\" max=\""
        % QString::number(qint64(delay) * 10) % u"\" step=\"" % seconds % u"\" value=\"" % seconds
        % u"\"> <output>" % seconds % u" s</output></label>";
}

} // namespace

QStringList photoPage(const ModernShow& show, qsizetype index)
{
    return photoPage(show, index, show.photos[index]);
}

QStringList photoPage(const ModernShow& show, qsizetype index, const ModernPhoto& photo)
{
    const QList<ModernPhoto>& photos = show.photos;
    const ModernPhoto* previous = index > 0 ? &photos[index - 1] : nullptr;
    const ModernPhoto* next = index + 1 < photos.size() ? &photos[index + 1] : nullptr;
    const int delay = std::max(1, show.delaySeconds);
    const QString position = QString::number(index + 1) % QStringLiteral(" / ") % QString::number(photos.size());
    const QString title = show.title % QStringLiteral(" – ") % position;

    // Before the first paint, whether the script will run and full screen is
    // offered: the style sheet then gives the script's controls their place
    // at once, and nothing moves when the script shows them.
    const QString mark = QStringLiteral("<script>document.documentElement.className = "
                                        "document.fullscreenEnabled ? \"js full\" : \"js\"</script>");
    QStringList page = pageHead(title, shareTags(show.publicAddress, photo.pageName, title, &photo), mark);
    page << u"<body class=\"photo" % QLatin1String(show.narration ? " narration" : "") % u"\" data-delay=\""
                % QString::number(delay) % u"\" data-first=\"" % photos.constFirst().pageName % u"\" data-last=\""
                % photos.constLast().pageName % u"\">"
         << u"<header><h1>" % htmlEscaped(show.title) % u"</h1><p class=\"position\">" % position % u"</p></header>"
         << figure(show, photo) << QStringLiteral("<nav aria-label=\"Diaporama\">")
         << QStringLiteral("<button type=\"button\" id=\"lecture\" hidden>Lecture</button>")
         << neighbourLink(show, QLatin1String("prev"), previous, QStringLiteral("précédente"), false)
         << neighbourLink(show, QLatin1String("next"), next, QStringLiteral("suivante"), true) << delayControl(delay)
         << QStringLiteral("<button type=\"button\" id=\"plein-ecran\" hidden>Plein écran</button>")
         << u"<a id=\"apercu\" href=\"" % overviewPageName % u'#' % photoAnchor(photo.pageName)
                % u"\">Toutes les photos</a>"
         << u"<a id=\"accueil\" href=\"" % coverPageName % u"\">Accueil</a>" << QStringLiteral("</nav>")
         << QStringLiteral("</body>") << QStringLiteral("</html>");
    return page;
}
