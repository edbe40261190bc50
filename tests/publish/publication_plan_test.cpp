#include "publish/publication_plan.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

PublishedFile file(const QString& path, const QByteArray& content)
{
    return {path, content.size(), QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
}

QStringList pathsOf(const QList<PublishedFile>& files)
{
    QStringList paths;
    for (const PublishedFile& f : files)
        paths.append(f.path);
    return paths;
}

} // namespace

// A folder holding the files of both presentations and the user's own:
// each presentation sends its own, folders first and the cover page last.
TEST(SlideshowFiles, AreTheSlideshowsOwnInSendingOrder)
{
    QTemporaryDir dir;
    for (const char* folder : {"images_h810/sub", "images_h1620", "vignettes"})
        QDir(dir.path()).mkpath(folder);
    for (const char* name : {"index.html", "0-auto.html", "0-manu.html", "10-auto.html", "10-manu.html", "2-auto.html",
                             "2-manu.html", "photos.zip", "notes.txt", "other.zip", ".kelvora.json", ".kelvora-a1b2c3",
                             "3-auto.html.bak", "images_h810/001-a.jpg", "images_h810/002-b.jpg",
                             "images_h810/.hidden.jpg", "images_h1620/001-a.jpg", "vignettes/001-a.jpg",
                             "vignettes/002-b.jpg", "vignettes/.kelvora-x1y2z3", "apercu.html", "viewer.js",
                             "viewer.css", "a.html", "b.html", "mine.html", "notes.html"})
        writeBytes(dir.filePath(name), name);
    const struct {
        const char* name;
        std::optional<QStringList> photoPages;
        QStringList sent;
    } cases[] = {
        {"classic", std::nullopt,
         {"images_h810/001-a.jpg", "images_h810/002-b.jpg", "photos.zip", "0-auto.html", "0-manu.html", "2-auto.html",
          "2-manu.html", "10-auto.html", "10-manu.html", "index.html"}},
        // The photo pages the record names, that are there and are pages:
        // never a classic page, the overview twice, or a hidden file.
        {"modern",
         QStringList{"a.html", "b.html", "gone.html", "2-auto.html", "apercu.html", ".kelvora.json", "notes.txt"},
         {"images_h810/001-a.jpg", "images_h810/002-b.jpg", "images_h1620/001-a.jpg", "vignettes/001-a.jpg",
          "vignettes/002-b.jpg", "photos.zip", "viewer.js", "viewer.css", "a.html", "b.html", "apercu.html",
          "index.html"}},
        {"modern, before its first run", QStringList{},
         {"images_h810/001-a.jpg", "images_h810/002-b.jpg", "images_h1620/001-a.jpg", "vignettes/001-a.jpg",
          "vignettes/002-b.jpg", "photos.zip", "viewer.js", "viewer.css", "apercu.html", "index.html"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathsOf(slideshowFiles(dir.path(), "photos.zip", {}, c.photoPages)), c.sent) << c.name;
    const QList<PublishedFile> files = slideshowFiles(dir.path(), "photos.zip");
    const PublishedFile cover = file("index.html", "index.html");
    EXPECT_EQ(files.last().size, cover.size);
    EXPECT_EQ(files.last().sha256, cover.sha256);
    EXPECT_TRUE(slideshowFiles("", "photos.zip").isEmpty());

    // A file whose size and time are those last published keeps the hash
    // taken then, unread; any other is read again.
    const QByteArray kept(32, 'k');
    const qint64 modified = files.last().modified;
    EXPECT_EQ(slideshowFiles(dir.path(), "", {{"index.html", {cover.size, kept, {}, modified}}}).last().sha256, kept);
    EXPECT_EQ(slideshowFiles(dir.path(), "", {{"index.html", {cover.size, kept, {}, modified + 1}}}).last().sha256,
              cover.sha256);
}

TEST(PublicationPlan, SendsOnlyWhatChangedAndRenamesWhatIsAlreadyThere)
{
    const PublishedFile a = file("images_h810/001-a.jpg", "photo a"), b = file("images_h810/002-b.jpg", "photo b");
    const PublishedFile page0 = file("0-manu.html", "page of a"), cover = file("index.html", "cover");
    const QList<PublishedFile> first{a, b, page0, cover};

    // First publication into an empty folder: everything, in order.
    PublicationPlan plan = planPublication(first, {}, {});
    EXPECT_EQ(pathsOf(plan.send), pathsOf(first));
    EXPECT_TRUE(plan.moves.isEmpty() && plan.remove.isEmpty() && plan.clashes.isEmpty());

    // Nothing changed: nothing sent.
    const QStringList server = pathsOf(first);
    plan = planPublication(first, first, server);
    EXPECT_TRUE(plan.send.isEmpty());
    EXPECT_EQ(plan.unchanged, 4);

    // One photo inserted at the front: it is sent, the others renamed, the
    // pages whose text changed sent, and the cover last.
    const PublishedFile added = file("images_h810/001-new.jpg", "new photo");
    const QList<PublishedFile> inserted{added,
                                        file("images_h810/002-a.jpg", "photo a"),
                                        file("images_h810/003-b.jpg", "photo b"),
                                        file("0-manu.html", "page of new"),
                                        cover};
    plan = planPublication(inserted, first, server);
    EXPECT_EQ(pathsOf(plan.send), QStringList({"images_h810/001-new.jpg", "0-manu.html"}));
    EXPECT_EQ(plan.moves, (QList<QPair<QString, QString>>{{"images_h810/001-a.jpg", "images_h810/002-a.jpg"},
                                                          {"images_h810/002-b.jpg", "images_h810/003-b.jpg"}}));
    EXPECT_TRUE(plan.remove.isEmpty());
    EXPECT_EQ(plan.unchanged, 1);

    // A photo taken out: its file removed, as we put it there.
    plan = planPublication({a, page0, cover}, first, server);
    EXPECT_EQ(plan.remove, QStringList{"images_h810/002-b.jpg"});
    EXPECT_TRUE(plan.send.isEmpty());

    // The modern presentation instead of the classic pages: the classic page
    // we published goes, as any file we no longer have; one someone else
    // put there stays.
    const QList<PublishedFile> modern{a, b, file("vignettes/001-a.jpg", "thumbnail a"), file("a.html", "photo a"),
                                      file("apercu.html", "overview"), cover};
    plan = planPublication(modern, first, server + QStringList{"5-auto.html"});
    EXPECT_EQ(pathsOf(plan.send), QStringList({"vignettes/001-a.jpg", "a.html", "apercu.html"}));
    EXPECT_EQ(plan.remove, QStringList{"0-manu.html"});
    EXPECT_TRUE(plan.moves.isEmpty() && plan.clashes.isEmpty());
}

TEST(PublicationPlan, NeverRemovesOrSilentlyReplacesWhatItDidNotPublish)
{
    const PublishedFile cover = file("index.html", "cover");
    const QStringList server{"index.html", "blog/post.html", "images_h810/001-a.jpg"};
    // A first publication into a folder holding files of the same names.
    PublicationPlan plan = planPublication({file("images_h810/001-a.jpg", "a"), cover}, {}, server);
    EXPECT_EQ(plan.clashes, QStringList({"images_h810/001-a.jpg", "index.html"}));
    EXPECT_TRUE(plan.remove.isEmpty());

    // A file the server lost since it was published is sent again; one the
    // user put there beside ours is left alone.
    plan = planPublication({cover}, {cover}, {"blog/post.html"});
    EXPECT_EQ(pathsOf(plan.send), QStringList{"index.html"});
    EXPECT_TRUE(plan.clashes.isEmpty());
    EXPECT_TRUE(plan.remove.isEmpty());
}
