#pragma once

// What the publishing tests share: a slideshow folder of a few files, a
// home of the test's own, requests to the loopback servers, and what the
// server must hold once a publication is over.
#include "publish/publication_run.h"
#include "publish/rclone_session.h"
#include "record/slideshow_record.h"
#include "tests/support/files.h"
#include "tests/support/loopback_servers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Files = QMap<QString, QByteArray>;

// Every file below `folder`, hidden ones included, by relative path.
inline Files filesBelow(const QString& folder)
{
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readBytes(path));
    }
    return files;
}

inline QByteArray photo(int seed)
{
    QByteArray bytes(200000 + seed, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + seed * 104729) >> 3);
    return bytes;
}

struct Answers {
    QStringList asked;
    bool answer = true;
};

class PublishingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (rcloneProgram().isEmpty())
            GTEST_SKIP() << "rclone is not installed";
        // The user's files are the test's (request()), with no key and no
        // agent; whatever else looks in the home folder finds the test's.
        home = dir.filePath("home");
        QDir().mkpath(home + "/.ssh");
        qputenv("HOME", home.toUtf8());
        slideshow = dir.filePath("diaporama");
        QDir().mkpath(slideshow + "/images_h810");
        for (int i = 1; i <= 3; ++i)
            writeBytes(slideshow + QStringLiteral("/images_h810/00%1-photo%1.jpg").arg(i), photo(i));
        for (int i = 0; i < 3; ++i) {
            writeBytes(slideshow + QStringLiteral("/%1-auto.html").arg(i), "auto " + QByteArray::number(i));
            writeBytes(slideshow + QStringLiteral("/%1-manu.html").arg(i), "manu " + QByteArray::number(i));
        }
        writeBytes(slideshow + "/index.html", "<html>cover</html>\n");
        writeBytes(slideshow + "/photos.zip", "PK zip");
        writeBytes(slideshow + "/notes.txt", "the user's own");
    }

    PublicationRequest request(const SshServer& server, int port = 0) const
    {
        PublicationRequest r;
        r.slideshowFolder = slideshow;
        r.zipName = "photos.zip";
        r.target = {Protocol::Sftp, "127.0.0.1", QString::number(port ? port : server.port()), server.user(),
                    server.root() + "/album"};
        r.password = server.password();
        r.environment.knownHostsPath = home + "/.ssh/known_hosts";
        r.environment.trustedCertificatesPath = home + "/certificats.json";
        return r;
    }

    // To an FTP or WebDAV server, at `address` ("127.0.0.1", or its https address).
    PublicationRequest request(const TlsLoopbackServer& server, Protocol protocol, const QString& address) const
    {
        PublicationRequest r;
        r.slideshowFolder = slideshow;
        r.zipName = "photos.zip";
        r.target = {protocol, address, protocol == Protocol::WebDav ? QString() : QString::number(server.port()),
                    server.user(), "album"};
        r.password = server.password();
        r.environment.trustedCertificatesPath = home + "/certificats.json";
        return r;
    }

    PublicationOutcome publish(const PublicationRequest& r)
    {
        const PublicationHooks hooks{[this](const QString& text) {
                                         answers.asked.append(text);
                                         return answers.answer;
                                     },
                                     {}, {}};
        return publishSlideshow(r, hooks);
    }

    // The slideshow in the modern presentation as its run leaves it besides
    // the classic pages of an earlier run: photo pages named in the record,
    // thumbnails, the images at twice their size, the overview and the
    // shared script and style sheet.
    void makeModern()
    {
        QDir().mkpath(slideshow + "/vignettes");
        QDir().mkpath(slideshow + "/images_h1620");
        SlideshowRecord record = readRecord(slideshow);
        for (int i = 1; i <= 3; ++i) {
            const QString name = QStringLiteral("00%1-photo%1.jpg").arg(i);
            writeBytes(slideshow + "/vignettes/" + name, "thumbnail " + QByteArray::number(i));
            writeBytes(slideshow + "/images_h1620/" + name, photo(i + 20));
            const QString page = QStringLiteral("photo%1.html").arg(i);
            writeBytes(slideshow + "/" + page, "photo page " + QByteArray::number(i));
            record.modernFiles.insert(page, linkStampOf(QFile::encodeName(slideshow + "/" + page)));
        }
        writeBytes(slideshow + "/apercu.html", "overview");
        writeBytes(slideshow + "/viewer.js", "script");
        writeBytes(slideshow + "/viewer.css", "style");
        writeRecord(slideshow, record);
    }

    // The record as if the slideshow had never been published.
    void forgetPublication() const
    {
        SlideshowRecord record = readRecord(slideshow);
        record.publication.reset();
        writeRecord(slideshow, record);
    }

    // What the slideshow publishes in either presentation, as the server
    // must hold it: never the other presentation's files.
    Files published(bool modern = false) const
    {
        static const QRegularExpression classicPage(QStringLiteral("^[0-9]+-(auto|manu)\\.html$"));
        Files files = filesBelow(slideshow);
        files.remove("notes.txt");
        files.remove(".kelvora.json");
        for (auto file = files.begin(); file != files.end();) {
            const QString& path = file.key();
            const bool classic = classicPage.match(path).hasMatch();
            const bool modernOnly = path.startsWith("vignettes/") || path.startsWith("images_h1620/")
                || path.startsWith("viewer.") || (path.endsWith(".html") && !classic && path != "index.html");
            file = (modern ? classic : modernOnly) ? files.erase(file) : std::next(file);
        }
        return files;
    }

    // Whatever took a slideshow name below `album` is that file whole; what
    // still waits there may be cut short.
    void expectWholeUnderSlideshowNames(const QString& album) const
    {
        const Files whole = published();
        for (const auto& [path, bytes] : filesBelow(album).asKeyValueRange()) {
            if (!path.startsWith(".kelvora-envoi/")) {
                EXPECT_EQ(bytes, whole.value(path)) << path.toStdString();
            }
        }
    }

    // No password: the user's own key, as one without an SSH agent has;
    // the first of the user's keys that is there logs in.
    void logInWithKey(PublicationRequest& r, const SshServer& server) const
    {
        r.password.clear();
        QFile::copy(server.clientKeyPath(), home + "/.ssh/id_ed25519");
        r.environment.sshKeyPaths = {home + "/.ssh/id_ecdsa", home + "/.ssh/id_ed25519"};
    }

    // An FTP server (with TLS for FTPS) or an Apache WebDAV one, in a folder
    // of the protocol's name; `address` as the target names it. A failure,
    // and nullptr, when it cannot start.
    std::unique_ptr<TlsLoopbackServer> startServer(Protocol protocol, QString* address)
    {
        const QString work = dir.filePath("servers-" + protocolName(protocol));
        QString whyNot;
        std::unique_ptr<TlsLoopbackServer> server;
        *address = QStringLiteral("127.0.0.1");
        if (protocol == Protocol::WebDav) {
            auto webDav = WebDavServer::start(work, &whyNot);
            if (webDav)
                *address = webDav->url();
            server = std::move(webDav);
        } else {
            server = FtpServer::start(work, protocol == Protocol::Ftps ? FtpSecurity::ExplicitTls : FtpSecurity::Plain,
                                      &whyNot);
        }
        if (!server)
            ADD_FAILURE() << protocolName(protocol).toStdString() << ": " << whyNot.toStdString();
        return server;
    }

    std::unique_ptr<SshServer> startSsh()
    {
        QString whyNot;
        auto server = SshServer::start(dir.filePath("servers"), &whyNot);
        if (!server)
            ADD_FAILURE() << "sshd: " << whyNot.toStdString();
        return server;
    }

    QTemporaryDir dir;
    QString home, slideshow;
    Answers answers;
};

// What the folder that holds the target holds: the target alone once a
// publication is over, nothing left waiting beside it.
inline QStringList besideTarget(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

inline void expectCounts(const PublicationOutcome& outcome, int sent, int renamed, int removed, int unchanged)
{
    EXPECT_EQ(outcome.sent, sent);
    EXPECT_EQ(outcome.renamed, renamed);
    EXPECT_EQ(outcome.removed, removed);
    EXPECT_EQ(outcome.unchanged, unchanged);
}

