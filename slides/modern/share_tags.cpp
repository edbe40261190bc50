/*
 * Builds a page's share card tags by plain joining: the public address is brought to end in one
 * slash, and each absolute address is that folder followed by a name.
 */
#include "slides/modern/share_tags.h"

#include "text/html_text.h"

#include <QStringBuilder>

namespace {

// Nothing is escaped here: `content` must already be fit to stand between double quotes.
QString property(QLatin1String name, const QString& content)
{
    return u"<meta property=\"" % name % u"\" content=\"" % content % u"\">";
}

QString twitterCard(QLatin1String kind)
{
    return u"<meta name=\"twitter:card\" content=\"" % kind % u"\">";
}

} // namespace

QString shareTags(const QString& publicAddress, const QString& pageName, const QString& pageTitle,
                  const ModernPhoto* photo)
{
    if (publicAddress.isEmpty())
        return {};
    // Escaped once for both og:url and og:image, which start with it.
    const QString folder = htmlEscaped(publicAddress.endsWith(u'/') ? publicAddress : publicAddress + u'/');
    const QString page = property(QLatin1String("og:type"), QStringLiteral("website"))
        + property(QLatin1String("og:title"), htmlEscaped(pageTitle))
        + property(QLatin1String("og:url"), folder + pageName);
    // Without a photo the card is the small one, with no image tags.
    if (!photo)
        return page + twitterCard(QLatin1String("summary"));
    return page + property(QLatin1String("og:image"), folder + photoSource(*photo))
        + property(QLatin1String("og:image:width"), QString::number(photo->width))
        + property(QLatin1String("og:image:height"), QString::number(photo->height))
        + property(QLatin1String("og:image:alt"), photoAlt(*photo)) + twitterCard(QLatin1String("summary_large_image"));
}
