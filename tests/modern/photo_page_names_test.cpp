#include "slides/modern/photo_page_names.h"

#include "tests/support/qt_printers.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The names the import gives a list of photos, numbered from 001.
QStringList importedNames(const QStringList& stems)
{
    QStringList names;
    for (qsizetype i = 0; i < stems.size(); ++i)
        names << QStringLiteral("%1-%2.jpg").arg(i + 1, 3, 10, QChar(u'0')).arg(stems[i]);
    return names;
}

} // namespace

TEST(PhotoPageNames, AreTheImageNamesMadeSafe)
{
    const struct {
        QString image;
        QString page;
    } cases[] = {
        {"004-Château d'été.jpg", "chateau-d-ete.html"},
        {"IMG_0001.JPG", "img-0001.html"},
        // Only the import's number goes: three digits for a short list.
        {"01.jpg", "01.html"},
        {"0042-x.jpg", "0042-x.html"},
        {"2023-07-15 Lac.jpg", "2023-07-15-lac.html"},
        {"001-.jpg", "001.html"},
        {"Ærø – Œuvre ẞ þing.png", "aero-oeuvre-ss-thing.html"},
        {"ﬁnal①，ＡＢ.jpg", "final1-ab.html"},
        {"a.b.c.jpg", "a-b-c.html"},
        {"sans extension", "sans-extension.html"},
        {"--  L'été  --.jpeg", "l-ete.html"},
        {"東京.jpg", "photo.html"},
        {"  .  .jpg", "photo.html"},
        // At most 60 characters, never ending with "-".
        {QString(59, u'a') + " bcd.jpg", QString(59, u'a') + ".html"},
        {QString(70, u'b') + ".jpg", QString(60, u'b') + ".html"},
        // The other files of the slideshow folder and the names of devices.
        {"Index.jpg", "index-2.html"},
        {"Aperçu.png", "apercu-2.html"},
        {"12-auto.jpg", "12-auto-2.html"},
        {"001-3-MANU.jpg", "3-manu-2.html"},
        {"CON.jpg", "con-2.html"},
        {"lpt1.png", "lpt1-2.html"},
        {"console.jpg", "console.html"},
        {"12-automne.jpg", "12-automne.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image.toStdString());
        EXPECT_EQ(photoPageNames({c.image}), QStringList{c.page});
    }
}

TEST(PhotoPageNames, AreUniqueInListOrder)
{
    const struct {
        QStringList images;
        QStringList pages;
    } cases[] = {
        {{"IMG.jpg", "img.png", "Img.JPEG"}, {"img.html", "img-2.html", "img-3.html"}},
        {{"001-lac.jpg", "002-Lac.jpg"}, {"lac.html", "lac-2.html"}},
        // A suffix never takes the name another image has by itself.
        {{"a.jpg", "a.png", "a-2.jpg"}, {"a.html", "a-3.html", "a-2.html"}},
        {{"index.jpg", "index-2.jpg"}, {"index-3.html", "index-2.html"}},
        {{"東京.jpg", "大阪.jpg", "photo.jpg"}, {"photo.html", "photo-2.html", "photo-3.html"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.images.join(", ").toStdString());
        EXPECT_EQ(photoPageNames(c.images), c.pages);
    }
}

// Whatever the names, every page name is one a file system and a URL take
// as it is, and no two are the same, including across case.
TEST(PhotoPageNames, AreSafeAndDistinctForAnyNames)
{
    const QStringList images{"a/b.jpg", "a\\b.jpg", "a?b.jpg", "a#b.jpg", "a%b.jpg", "a b.jpg", "A B.jpg",
                             "a\nb.jpg", "..jpg", "...", "-", "é", "e\u0301", "\U0001F600.jpg", "index.html",
                             "apercu.html", "0-auto", "viewer.js", "nul.txt", "AUX"};
    const QStringList pages = photoPageNames(images);
    ASSERT_EQ(pages.size(), images.size());
    const QRegularExpression safe(QStringLiteral("^[a-z0-9]+(?:-[a-z0-9]+)*\\.html$"));
    QSet<QString> seen;
    for (const QString& page : pages) {
        EXPECT_TRUE(safe.match(page).hasMatch()) << page.toStdString();
        EXPECT_FALSE(seen.contains(page.toLower())) << page.toStdString();
        seen.insert(page.toLower());
    }
    for (const char* other : {"index.html", "apercu.html", "0-auto.html", "nul.html", "aux.html"})
        EXPECT_FALSE(seen.contains(other)) << other;
}

// A link to a photo keeps showing it: inserting a photo anywhere (the
// import then renumbers the others) or removing one leaves the other pages
// as they were.
TEST(PhotoPageNames, StayWhenPhotosAreInsertedOrRemoved)
{
    const QStringList stems{"Lac", "Château", "lac", "Quai", "Tour", "Château"};
    const QStringList before = photoPageNames(importedNames(stems));
    ASSERT_EQ(before, QStringList({"lac.html", "chateau.html", "lac-2.html", "quai.html", "tour.html",
                                   "chateau-2.html"}));
    for (qsizetype at = 0; at <= stems.size(); ++at) {
        SCOPED_TRACE(at);
        QStringList inserted = stems;
        inserted.insert(at, QStringLiteral("Nouvelle"));
        QStringList pages = photoPageNames(importedNames(inserted));
        EXPECT_EQ(pages.takeAt(at), "nouvelle.html");
        EXPECT_EQ(pages, before);
    }
    // Removing a photo but the first of a name that others have.
    for (const qsizetype at : {qsizetype(2), qsizetype(3), qsizetype(4), qsizetype(5)}) {
        SCOPED_TRACE(at);
        QStringList removed = stems;
        removed.removeAt(at);
        QStringList expected = before;
        expected.removeAt(at);
        EXPECT_EQ(photoPageNames(importedNames(removed)), expected);
    }
    // Past a thousand photos the import's numbers have four digits.
    QStringList many;
    for (int i = 1; i <= 1000; ++i)
        many << QStringLiteral("%1-IMG_%2.jpg").arg(i, 4, 10, QChar(u'0')).arg(i);
    EXPECT_EQ(photoPageNames(many).constLast(), "img-1000.html");
}

TEST(PhotoPageNames, AnchorIsThePageWithoutItsExtension)
{
    EXPECT_EQ(photoAnchor(QStringLiteral("chateau-d-ete.html")), "chateau-d-ete");
}
