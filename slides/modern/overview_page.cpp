/*
 * Composes the overview page's lines: the shared head, a header with the links, then one list item
 * per photo. The photos must carry their probed sizes by then, since each thumbnail's width and
 * height are computed from them.
 */
#include "slides/modern/overview_page.h"

#include "folder/slideshow_folder.h"
#include "text/html_text.h"
#include "slides/modern/page_head.h"
#include "slides/modern/photo_page_names.h"
#include "slides/modern/share_tags.h"
#include "slides/modern/thumbnail_size.h"

#include <QStringBuilder>

namespace {

// What a wide screen shows at once without scrolling.
constexpr qsizetype firstRow = 4;

QString thumbnailItem(const ModernPhoto& photo, bool lazy)
{
    const QSize size = thumbnailSize(photo.width, photo.height);
    // The id is the page name without its extension, "plage" for "plage.html", the same fragment a
    // photo page's link back ends with. Page names hold just a-z, 0-9 and hyphens before ".html",
    // so they go in unescaped.
    return u"<li id=\"" % photoAnchor(photo.pageName) % u"\"><a href=\"" % photo.pageName % u"\"><img src=\""
        % thumbnailFolderName % u'/' % urlPathSegment(photo.imageName) % u"\" width=\""
        % QString::number(size.width()) % u"\" height=\"" % QString::number(size.height()) % u"\" alt=\""
        % photoAlt(photo) % u'"' % QLatin1String(lazy ? " loading=\"lazy\"" : "") % u"></a></li>";
}

} // namespace

QStringList overviewPage(const ModernShow& show)
{
    const QList<ModernPhoto>& photos = show.photos;
    // Null for an empty show: the start link is then left out.
    const ModernPhoto* first = photos.isEmpty() ? nullptr : &photos.constFirst();
    const QString title = show.title % QStringLiteral(" – toutes les photos");
    QStringList page = pageHead(title, shareTags(show.publicAddress, overviewPageName, title, first));
    page << QStringLiteral("<body class=\"overview\">")
         << u"<header><h1>" % htmlEscaped(show.title) % u"</h1><nav aria-label=\"Diaporama\">"
                % (first ? u"<a id=\"debut\" href=\"" % first->pageName % u"\">Commencer le diaporama</a>" : QString())
                % u"<a href=\"" % coverPageName % u"\">Accueil</a></nav></header>"
         << QStringLiteral("<main><ul class=\"grid\">");
    // Indexes 0 to 3 load at once; the fifth photo, index 4, is the first lazy one.
    for (qsizetype i = 0; i < photos.size(); ++i)
        page << thumbnailItem(photos[i], i >= firstRow);
    page << QStringLiteral("</ul></main>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return page;
}
