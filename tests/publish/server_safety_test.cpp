// What publishing must withstand on the server: links planted where it
// writes, names that could mean other files, a record that names files
// Kelvora did not put there, and another publication to the same folder.
#include "record/slideshow_record.h"
#include "tests/publish/publishing_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/qt_printers.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// A file written with the folders that lead to it.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    writeBytes(path, bytes);
}

// Everything below `folder`, by path: a file's bytes, a link's target
// (links not followed), and folders, empty ones too.
Files everythingBelow(const QString& folder)
{
    Files entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString path = QDir(folder).relativeFilePath(entry.filePath());
        if (entry.isSymLink())
            entries.insert(path, "link to " + QFile::encodeName(entry.symLinkTarget()));
        else if (entry.isDir())
            entries.insert(path, "folder");
        else
            entries.insert(path, readBytes(entry.filePath()));
    }
    return entries;
}

// A symbolic link at `path` to `target`, as anyone who may write in the
// web folder can make one.
void plantLink(const QString& target, const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
}

// The record of the slideshow, its publication edited by hand: what
// `edit` makes of it, for the target of `r`.
void editPublication(const PublicationRequest& r, const std::function<void(QJsonObject&)>& edit)
{
    SlideshowRecord record = readRecord(r.slideshowFolder);
    if (!record.publication)
        record.publication = Publication{protocolName(r.target.protocol), r.target.server, r.target.port, r.target.user,
                                         r.target.folder, {}, {}};
    writeRecord(r.slideshowFolder, record);
    const QString path = recordPath(r.slideshowFolder);
    QJsonObject root = QJsonDocument::fromJson(readBytes(path)).object();
    QJsonObject publication = root.value("publication").toObject();
    edit(publication);
    root.insert("publication", publication);
    put(path, QJsonDocument(root).toJson());
}

QString lockMessage(const PublicationRequest& r)
{
    return "Une autre publication est en cours vers " + publicationAddress(r.target) + ".";
}

} // namespace

class ServerSafety : public PublishingTest {
protected:
    void SetUp() override
    {
        PublishingTest::SetUp();
        if (IsSkipped())
            return;
        server = startSsh();
        if (!server)
            return;
        root = server->root();
        album = root + "/album";
        documents = root + "/documents";
        put(documents + "/lettre.txt", "a letter of the user's");
        put(documents + "/index.html", "the user's own page");
        put(documents + "/images_h810/001-photo1.jpg", "the user's own photo");
        r = request(*server);
        put(r.environment.knownHostsPath, server->hostKeyLine().toUtf8() + "\n");
        if (!server->passwordLogin())
            logInWithKey(r, *server);
    }

    std::unique_ptr<SshServer> server;
    QString root, album, documents;
    PublicationRequest r;
};

// A waiting folder that is a link, a folder someone else made, or one of
// Kelvora's holding what Kelvora did not put there: the publication stops
// before it writes or removes anything, and says why.
TEST_F(ServerSafety, UsesAWaitingFolderOnlyWhenKelvoraMadeItAndAllItHolds)
{
    if (!server)
        return;
    struct Case {
        const char* name;
        std::function<void()> plant;
        QStringList left; // what the record says was left there
        QString message;
    };
    const QString inside = album + "/.kelvora-envoi", beside = root + "/.kelvora-envoi-album";
    const QString notKelvoras =
        "Le dossier \"%1\" du serveur 127.0.0.1 n'a pas été créé par Kelvora: publication arrêtée.";
    const QString holds = "Le dossier \"%1\" du serveur 127.0.0.1 contient \"%2\", que Kelvora n'y a pas mis: publication "
                          "arrêtée.";
    const std::vector<Case> cases{
        {"a link in the target", [&] { plantLink("../documents", inside); }, {}, notKelvoras.arg(inside)},
        {"a link beside it", [&] { plantLink("documents", beside); }, {}, notKelvoras.arg(beside)},
        {"a link the record takes for Kelvora's", [&] { plantLink("../documents", inside); },
         {".kelvora-envoi/", ".kelvora-envoi/lettre.txt", ".kelvora-envoi/index.html"}, notKelvoras.arg(inside)},
        {"a link beside it the record takes for Kelvora's", [&] { plantLink("documents", beside); },
         {"../.kelvora-envoi-album/", "../.kelvora-envoi-album/lettre.txt"}, notKelvoras.arg(beside)},
        {"someone's folder", [&] { put(inside + "/theirs.txt", "someone's"); }, {}, notKelvoras.arg(inside)},
        {"a file of that name", [&] { put(inside, "someone's"); }, {".kelvora-envoi/"}, notKelvoras.arg(inside)},
        {"Kelvora's, with someone's file",
         [&] {
             put(inside + "/index.html", "sent before");
             put(inside + "/theirs.txt", "someone's");
         },
         {".kelvora-envoi/", ".kelvora-envoi/index.html"}, holds.arg(inside, "theirs.txt")},
        {"Kelvora's, with a link in it",
         [&] {
             put(inside + "/images_h810/001-photo1.jpg", "sent before");
             plantLink("../../documents/index.html", inside + "/index.html");
         },
         {".kelvora-envoi/", ".kelvora-envoi/images_h810/001-photo1.jpg", ".kelvora-envoi/index.html"},
         holds.arg(inside, "index.html")},
        {"Kelvora's, with a link to a folder in it",
         [&] { plantLink("../../documents/images_h810", inside + "/images_h810"); },
         {".kelvora-envoi/", ".kelvora-envoi/images_h810/001-photo1.jpg"}, holds.arg(inside, "images_h810")},
        {"Kelvora's, with a link to a folder where the thumbnails wait",
         [&] { plantLink("../../documents", inside + "/vignettes"); },
         {".kelvora-envoi/", ".kelvora-envoi/vignettes/001-photo1.jpg"}, holds.arg(inside, "vignettes")},
        {"Kelvora's, with a link among its thumbnails",
         [&] {
             put(inside + "/vignettes/001-photo1.jpg", "sent before");
             plantLink("../../../documents/lettre.txt", inside + "/vignettes/002-photo2.jpg");
         },
         {".kelvora-envoi/", ".kelvora-envoi/vignettes/001-photo1.jpg", ".kelvora-envoi/vignettes/002-photo2.jpg"},
         holds.arg(inside, "vignettes/002-photo2.jpg")},
        {"Kelvora's beside it, with a dangling link in it",
         [&] { plantLink("../documents/nouveau.html", beside + "/images_h810/002-photo2.jpg"); },
         {"../.kelvora-envoi-album/", "../.kelvora-envoi-album/images_h810/002-photo2.jpg"},
         holds.arg(beside, "images_h810/002-photo2.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(album).removeRecursively();
        QFile::remove(beside);
        QDir(beside).removeRecursively();
        QFile::remove(recordPath(slideshow));
        if (!c.message.contains(beside))
            put(album + "/blog/post.html", "their blog");
        c.plant();
        editPublication(r, [&](QJsonObject& publication) { publication.insert("left", QJsonArray::fromStringList(c.left)); });
        const Files before = everythingBelow(root);

        EXPECT_EQ(errorOf([&] { publish(r); }), c.message);
        EXPECT_EQ(everythingBelow(root), before);
        EXPECT_FALSE(QFileInfo::exists(documents + "/nouveau.html"));
    }
}

// A link in the target where a file or the image folder of the slideshow
// goes: nothing is written through it, nor is it replaced.
TEST_F(ServerSafety, NeitherWritesThroughNorReplacesALinkInTheTarget)
{
    if (!server)
        return;
    struct Case {
        const char* name;
        const char* link;
        const char* to;
        QString message;
        bool modern = false; // the modern presentation's publication, its thumbnails and 2x images with it
    };
    const QString file = "Le serveur 127.0.0.1 a un lien à la place du fichier \"%1\": publication arrêtée.";
    const QString folder = "Le serveur 127.0.0.1 a un lien ou un fichier à la place du dossier \"%1\": publication "
                           "arrêtée.";
    const std::vector<Case> cases{
        {"the cover page", "index.html", "../documents/index.html", file.arg(album + "/index.html")},
        {"the image folder", "images_h810", "../documents/images_h810",
         "Le serveur 127.0.0.1 a un lien ou un fichier à la place du dossier \"" + album + "/images_h810\": "
         "publication arrêtée."},
        {"a photo", "images_h810/001-photo1.jpg", "../../documents/images_h810/001-photo1.jpg",
         file.arg(album + "/images_h810/001-photo1.jpg")},
        {"a page, to a file not there yet", "2-auto.html", "../documents/nouveau.html",
         file.arg(album + "/2-auto.html")},
        {"the thumbnail folder", "vignettes", "../documents/images_h810", folder.arg(album + "/vignettes"), true},
        {"a thumbnail", "vignettes/001-photo1.jpg", "../../documents/images_h810/001-photo1.jpg",
         file.arg(album + "/vignettes/001-photo1.jpg"), true},
        {"a thumbnail, to a file not there yet", "vignettes/003-photo3.jpg", "../../documents/nouveau.html",
         file.arg(album + "/vignettes/003-photo3.jpg"), true},
        {"the folder of the 2x images", "images_h1620", "../documents", folder.arg(album + "/images_h1620"), true},
        {"a photo page", "photo2.html", "../documents/index.html", file.arg(album + "/photo2.html"), true},
    };
    makeModern();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(album).removeRecursively();
        forgetPublication();
        r.modern = c.modern;
        QDir().mkpath(album);
        plantLink(c.to, album + "/" + c.link);
        const Files before = everythingBelow(root);

        EXPECT_EQ(errorOf([&] { publish(r); }), c.message);
        EXPECT_EQ(everythingBelow(root), before);
        EXPECT_TRUE(QFileInfo(album + "/" + c.link).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(documents + "/nouveau.html"));
        EXPECT_EQ(besideTarget(album).size(), 1);
    }
}

// Names are data: a photo's name that holds a line break, a tab, quotes,
// "\", a leading "-", "#", ";" or the characters of a pattern reaches the
// server under that very name, and no file it could be taken for changes.
TEST_F(ServerSafety, APhotoReachesTheServerUnderItsOwnNameWhateverItHolds)
{
    if (!server)
        return;
    struct Case {
        QString photo;      // in images_h810
        QString lookalike;  // a server file it could be taken for, from the target
    };
    const std::vector<Case> cases{
        {"a\nnotes.txt", "notes.txt"},
        {"cr.jpg\r", "images_h810/cr.jpg"},
        {"tab\there.jpg", "images_h810/tab here.jpg"},
        {"quote\"s'.jpg", "images_h810/quote.jpg"},
        {"back\\slash.jpg", "images_h810/back/slash.jpg"},
        {"-leading.jpg", "images_h810/leading.jpg"},
        {"#hash.jpg", "images_h810/hash.jpg"},
        {";semi.jpg", "images_h810/semi.jpg"},
        {" spaced .jpg", "images_h810/spaced.jpg"},
        {"star*.jpg", "images_h810/starry.jpg"},
        {"what?.jpg", "images_h810/whatx.jpg"},
        {"[x].jpg", "images_h810/x.jpg"},
        {"{y,z}.jpg", "images_h810/z.jpg"},
        {"sign\u240A.jpg", "images_h810/sign\n.jpg"},
    };
    // The slideshow folder's own notes are its own: they go nowhere.
    Files theirs;
    for (const Case& c : cases) {
        put(slideshow + "/images_h810/" + c.photo, "photo " + c.photo.toUtf8());
        theirs.insert(c.lookalike, "the server's " + c.lookalike.toUtf8());
    }
    theirs.insert("images_h810/a", "the server's a");
    for (const auto& [path, bytes] : theirs.asKeyValueRange())
        put(album + "/" + path, bytes);

    const auto expected = [&] {
        Files files = published();
        files.insert(theirs);
        return files;
    };
    const int count = int(published().size());
    expectCounts(publish(r), count, 0, 0, 0);
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_EQ(filesBelow(album), expected());

    // Listed back under the names they were sent by: nothing to send again.
    expectCounts(publish(r), 0, 0, 0, count);

    // Taken out of the slideshow, each is removed by its own name.
    for (const Case& c : cases)
        QFile::remove(slideshow + "/images_h810/" + c.photo);
    expectCounts(publish(r), 0, 0, int(cases.size()), count - int(cases.size()));
    EXPECT_EQ(filesBelow(album), expected());
}

// A record that names a server file without the time the server gave it
// (edited by hand, or by another version) makes it no file of Kelvora's:
// it is neither removed nor replaced without asking.
TEST_F(ServerSafety, AFileTheRecordNamesWithoutItsServerTimeIsNotKelvoras)
{
    if (!server)
        return;
    publish(r);
    struct Case {
        const char* name;
        QString path;
        QByteArray theirs; // the server's own, of the size the record gives
        QString serverTime;
    };
    const std::vector<Case> cases{
        {"a file the slideshow does not have", "blog/post.html", "their blog post", ""},
        {"the same, with a time the server does not show", "blog/post.html", "their blog post",
         "2001-01-01T00:00:00Z"},
        {"a file the slideshow has", "0-auto.html", "auto X", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers = {};
        answers.answer = false;
        put(album + "/" + c.path, c.theirs);
        const QString localPath = slideshow + "/" + c.path;
        const QByteArray local = QFileInfo::exists(localPath) ? readBytes(localPath) : QByteArray();
        editPublication(r, [&](QJsonObject& publication) {
            QJsonObject files = publication.value("files").toObject();
            const QByteArray content = local.isEmpty() ? c.theirs : local;
            files.insert(c.path, QJsonObject{{"size", QString::number(c.theirs.size())},
                                             {"sha256", QString::fromLatin1(QCryptographicHash::hash(
                                                            content, QCryptographicHash::Sha256).toHex())},
                                             {"serverTime", c.serverTime},
                                             {"localModified", "0"}});
            publication.insert("files", files);
        });
        // One photo taken out, so that the publication removes what is its own.
        const QString photo = slideshow + "/images_h810/003-photo3.jpg";
        const QByteArray photoBytes = readBytes(photo);
        QFile::remove(photo);

        const PublicationOutcome outcome = publish(r);
        EXPECT_EQ(readBytes(album + "/" + c.path), c.theirs);
        if (local.isEmpty()) {
            EXPECT_EQ(outcome.removed, 1);
            EXPECT_FALSE(QFileInfo::exists(album + "/images_h810/003-photo3.jpg"));
        } else {
            ASSERT_EQ(answers.asked.size(), 1);
            EXPECT_TRUE(answers.asked[0].contains(c.path));
            EXPECT_TRUE(outcome.declined);
        }
        put(photo, photoBytes);
        QFile::remove(album + "/" + c.path);
        answers.answer = true;
        publish(r);
        EXPECT_EQ(filesBelow(album), published());
    }
}

// Another publication's lock, renewed within the hour, stops this one
// before it changes anything; an older one does not; one the record says
// a publication of this slideshow left behind is removed.
TEST_F(ServerSafety, StopsWhileAnotherPublicationHoldsTheFolder)
{
    if (!server)
        return;
    struct Case {
        const char* name;
        bool targetThere;
        qint64 hoursOld;
        bool leftByThisSlideshow;
        bool stops;
    };
    const std::vector<Case> cases{
        {"a live lock in the target", true, 0, false, true},
        {"a live lock beside a target not there yet", false, 0, false, true},
        {"a stale lock in the target", true, 2, false, false},
        {"a stale lock beside it", false, 2, false, false},
        {"a lock this slideshow left", true, 0, true, false},
        {"a lock this slideshow left beside it", false, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString beside = ".kelvora-verrou-album.0123456789abcdef0123456789abcdef";
        const QString name = c.targetThere ? ".kelvora-verrou.0123456789abcdef0123456789abcdef" : beside;
        QDir(album).removeRecursively();
        QFile::remove(root + "/" + beside);
        QFile::remove(recordPath(slideshow));
        if (c.targetThere)
            QDir().mkpath(album);
        const QString lock = (c.targetThere ? album : root) + "/" + name;
        put(lock, R"({"program":"Kelvora","host":"autre-ordinateur","user":"anne","pid":4242})");
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600 * c.hoursOld),
                                     QFileDevice::FileModificationTime));
        file.close();
        if (c.leftByThisSlideshow)
            editPublication(r, [&](QJsonObject& publication) {
                publication.insert("left", QJsonArray{c.targetThere ? name : "../" + name});
            });
        const Files before = everythingBelow(root);

        if (c.stops) {
            EXPECT_EQ(errorOf([&] { publish(r); }), lockMessage(r));
            EXPECT_EQ(everythingBelow(root), before);
            continue;
        }
        EXPECT_EQ(errorOf([&] { publish(r); }), QString());
        Files expected = published();
        if (!c.leftByThisSlideshow && c.targetThere)
            expected.insert(name, before.value("album/" + name));
        EXPECT_EQ(filesBelow(album), expected);
        EXPECT_EQ(QFileInfo::exists(root + "/" + name), !c.leftByThisSlideshow && !c.targetThere);
        QFile::remove(root + "/" + name);
        EXPECT_EQ(besideTarget(root), QStringList({"album", "documents"}));
    }
}

// Two publications to one folder at once (two windows, two computers):
// each, once past its lock, waits at its first step until the other is
// past its own or has ended, so that they overlap. At most one goes on,
// the other stops with the message; the server holds one whole
// slideshow, the old or the new, and nothing waiting or locking.
TEST_F(ServerSafety, OfTwoPublicationsAtOnceAtMostOneGoesOn)
{
    if (!server)
        return;
    publish(r);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const Files before = filesBelow(album);
        put(slideshow + "/1-manu.html", "manu 1, version " + QByteArray::number(round));
        put(slideshow + "/images_h810/004-photo4.jpg", photo(round + 10));
        std::mutex mutex;
        std::condition_variable changed;
        bool inside[2] = {false, false}, ended[2] = {false, false}, bothInside = false, done[2] = {false, false};
        QString errors[2];
        std::latch start(2);
        const auto publishing = [&](int which) {
            const auto firstStep = [&, entered = false](int, int) mutable {
                if (std::exchange(entered, true))
                    return;
                std::unique_lock hold(mutex);
                inside[which] = true;
                changed.notify_all();
                changed.wait(hold, [&] { return inside[1 - which] || ended[1 - which]; });
                bothInside = bothInside || (inside[0] && inside[1]);
            };
            start.arrive_and_wait();
            try {
                publishSlideshow(r, {{}, {}, firstStep});
                done[which] = true;
            } catch (const Error& error) {
                errors[which] = error.message();
            }
            const std::lock_guard hold(mutex);
            ended[which] = true;
            changed.notify_all();
        };
        std::thread first(publishing, 0), second(publishing, 1);
        first.join();
        second.join();

        EXPECT_FALSE(bothInside);
        EXPECT_LE(int(done[0]) + int(done[1]), 1);
        for (int which = 0; which < 2; ++which) {
            if (!done[which]) {
                EXPECT_EQ(errors[which], lockMessage(r));
            }
        }
        EXPECT_EQ(filesBelow(album), done[0] || done[1] ? published() : before);
        EXPECT_EQ(besideTarget(root), QStringList({"album", "documents"}));
        // Whichever way it went, the next publication finds the folder free.
        EXPECT_EQ(errorOf([&] { publish(r); }), QString());
        EXPECT_EQ(filesBelow(album), published());
    }
}

// Over FTP a link is listed as a file, and Apache's WebDAV leaves it out
// of listings but follows it when asked for it by name: either way a link
// to the user's documents where a folder of the slideshow goes is no
// folder Kelvora made, and nothing goes through it.
TEST_F(PublishingTest, OverFtpAndWebDavALinkWhereAFolderGoesIsRefused)
{
    struct Case {
        const char* link;
        const char* to;
        QString message;
        QStringList left = {}; // the waiting folder the record says this slideshow left
        QString overFtp = {};  // the message over FTP, which lists the link as a file, when it differs
        bool modern = false;   // the modern presentation's publication, its thumbnails with it
    };
    const QString notPutThere = "Le dossier \"%1\" du serveur 127.0.0.1 contient \"%2\", que Kelvora n'y a pas mis: "
                                "publication arrêtée.";
    const QString notKelvoras =
        "Le dossier \"%1\" du serveur 127.0.0.1 n'a pas été créé par Kelvora: publication arrêtée.";
    const std::vector<Case> cases{
        {"album/.kelvora-envoi", "../documents", notKelvoras.arg("album/.kelvora-envoi")},
        {".kelvora-envoi-album", "documents", notKelvoras.arg(".kelvora-envoi-album")},
        {"album/images_h810", "../documents",
         "Le serveur 127.0.0.1 a un lien ou un fichier à la place du dossier \"album/images_h810\": publication "
         "arrêtée."},
        // In a waiting folder a cut publication left: Apache's WebDAV would
        // send the images into the link, and delete what it leads to.
        {"album/.kelvora-envoi/images_h810", "../../documents",
         "Le serveur 127.0.0.1 a un lien ou un fichier à la place du dossier \"album/.kelvora-envoi/images_h810\": "
         "publication arrêtée.",
         {".kelvora-envoi/"},
         notPutThere.arg("album/.kelvora-envoi", "images_h810")},
        {".kelvora-envoi-album/images_h810", "../documents",
         "Le serveur 127.0.0.1 a un lien ou un fichier à la place du dossier \".kelvora-envoi-album/images_h810\": "
         "publication arrêtée.",
         {"../.kelvora-envoi-album/"},
         notPutThere.arg(".kelvora-envoi-album", "images_h810")},
        {"album/vignettes", "../documents",
         "Le serveur 127.0.0.1 a un lien ou un fichier à la place du dossier \"album/vignettes\": publication "
         "arrêtée.",
         {}, {}, true},
        {"album/.kelvora-envoi/vignettes", "../../documents",
         "Le serveur 127.0.0.1 a un lien ou un fichier à la place du dossier \"album/.kelvora-envoi/vignettes\": "
         "publication arrêtée.",
         {".kelvora-envoi/"},
         notPutThere.arg("album/.kelvora-envoi", "vignettes"), true},
    };
    makeModern();
    for (const Protocol protocol : {Protocol::Ftp, Protocol::WebDav}) {
        SCOPED_TRACE(protocolName(protocol).toStdString());
        QString address;
        const std::unique_ptr<TlsLoopbackServer> server = startServer(protocol, &address);
        if (!server)
            continue;
        const QString root = server->root();
        PublicationRequest r = request(*server, protocol, address);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.link);
            r.modern = c.modern;
            QDir(root + "/album").removeRecursively();
            QFile::remove(root + "/.kelvora-envoi-album");
            QDir(root + "/.kelvora-envoi-album").removeRecursively();
            QFile::remove(recordPath(slideshow));
            if (!c.left.isEmpty()) {
                editPublication(r, [&](QJsonObject& publication) {
                    publication.insert("left", QJsonArray::fromStringList(c.left));
                });
            }
            put(root + "/documents/lettre.txt", "a letter of the user's");
            put(root + "/documents/index.html", "the user's own page");
            if (QString(c.link).startsWith("album/"))
                put(root + "/album/blog/post.html", "their blog");
            plantLink(c.to, root + "/" + c.link);
            server->handRootToServer();
            const Files before = everythingBelow(root);

            EXPECT_EQ(errorOf([&] { publish(r); }),
                      protocol == Protocol::Ftp && !c.overFtp.isEmpty() ? c.overFtp : c.message);
            EXPECT_EQ(everythingBelow(root), before);
        }
    }
}
