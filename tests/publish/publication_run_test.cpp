// Publishing to real servers on loopback: what reaches the server, byte for
// byte, what a later publication sends, renames and removes, the server's
// key and certificate, refused logins and cut connections.
#include "publish/host_key.h"
#include "publish/user_environment.h"
#include "tests/publish/publishing_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/qt_printers.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

TEST_F(PublishingTest, SendsTheSlideshowThenOnlyWhatChanged)
{
    QString whyNot;
    auto server = SshServer::start(dir.filePath("servers"), &whyNot);
    if (!server || !server->passwordLogin())
        GTEST_SKIP() << "sshd with a password login cannot run here: " << whyNot.toStdString();
    const PublicationRequest r = request(*server);
    const QString album = server->root() + "/album";

    PublicationOutcome outcome = publish(r);
    expectCounts(outcome, 11, 0, 0, 0);
    EXPECT_EQ(outcome.address, QStringLiteral("sftp://kelvora@127.0.0.1:%1%2").arg(server->port()).arg(album));
    EXPECT_EQ(filesBelow(album), published());
    EXPECT_EQ(besideTarget(server->root()), QStringList{"album"});
    // The unknown server was asked about once, by its fingerprint, and is now known.
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains(server->hostFingerprint()));
    EXPECT_TRUE(answers.asked[0].contains(QString::number(server->port())));
    // Recorded as ssh records it, the name hashed or not as its settings say.
    const QStringList recorded = QString::fromUtf8(readBytes(r.environment.knownHostsPath)).split(u' ');
    ASSERT_EQ(recorded.size(), 3);
    EXPECT_EQ(recorded[1] + u' ' + recorded[2], server->hostKeyLine().section(u' ', 1) + u'\n');
    const KnownHostNames names = sshKnownHostNames("127.0.0.1", server->port());
    EXPECT_EQ(recorded[0].startsWith("|1|"), names.hashed);
    EXPECT_EQ(checkHostKeys({{recorded[1], recorded[2].trimmed()}}, r.environment.knownHostsPath, names.names),
              HostKeyStatus::Known);

    // Nothing changed: nothing sent, nothing asked.
    outcome = publish(r);
    expectCounts(outcome, 0, 0, 0, 11);
    EXPECT_EQ(answers.asked.size(), 1);

    // A caption changed: its page alone.
    writeBytes(slideshow + "/1-manu.html", "manu 1, with its caption");
    expectCounts(publish(r), 1, 0, 0, 10);
    EXPECT_EQ(filesBelow(album), published());

    // A photo inserted at the front: it is sent, the others renamed, the
    // pages whose text changed sent again.
    for (int i = 3; i >= 1; --i)
        QFile::rename(slideshow + QStringLiteral("/images_h810/00%1-photo%1.jpg").arg(i),
                      slideshow + QStringLiteral("/images_h810/00%1-photo%2.jpg").arg(i + 1).arg(i));
    writeBytes(slideshow + "/images_h810/001-new.jpg", photo(9));
    writeBytes(slideshow + "/3-auto.html", "auto 3");
    writeBytes(slideshow + "/3-manu.html", "manu 3");
    writeBytes(slideshow + "/0-manu.html", "manu of the new one");
    outcome = publish(r);
    expectCounts(outcome, 4, 3, 0, 7);
    EXPECT_EQ(filesBelow(album), published());

    // A photo taken out: the file this publication put there is removed;
    // one the user put there is not.
    writeBytes(album + "/images_h810/theirs.jpg", "someone else's");
    QFile::remove(slideshow + "/images_h810/004-photo3.jpg");
    expectCounts(publish(r), 0, 0, 1, 13);
    Files expected = published();
    expected.insert("images_h810/theirs.jpg", "someone else's");
    EXPECT_EQ(filesBelow(album), expected);

    // The password is in no file the test's home or the slideshow holds.
    for (const QString& folder : {home, slideshow})
        for (const QByteArray& bytes : filesBelow(folder))
            EXPECT_FALSE(bytes.contains(server->password().toUtf8()));
}

TEST_F(PublishingTest, AsksBeforeReplacingWhatItDidNotPutThere)
{
    auto server = startSsh();
    if (!server)
        return;
    PublicationRequest r = request(*server);
    logInWithKey(r, *server);
    writeBytes(r.environment.knownHostsPath, server->hostKeyLine().toUtf8() + "\n");
    const QString album = server->root() + "/album";
    QDir().mkpath(album);
    writeBytes(album + "/index.html", "their own cover");

    answers.answer = false;
    const PublicationOutcome outcome = publish(r);
    EXPECT_TRUE(outcome.declined);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains("index.html"));
    EXPECT_EQ(filesBelow(album), (Files{{"index.html", "their own cover"}}));

    answers.answer = true;
    expectCounts(publish(r), 11, 0, 0, 0);
    EXPECT_EQ(filesBelow(album), published());
}

TEST_F(PublishingTest, RefusesAChangedKeyAndAWrongPassword)
{
    auto server = startSsh();
    if (!server)
        return;
    PublicationRequest r = request(*server);
    writeBytes(r.environment.knownHostsPath, server->hostKeyLine().toUtf8() + "\n");
    QString whyNot;
    ASSERT_TRUE(server->replaceHostKey(&whyNot)) << whyNot.toStdString();
    EXPECT_EQ(errorOf([&] { publish(r); }), "La clé du serveur 127.0.0.1 a changé: publication refusée.");
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(server->root() + "/album"));

    if (!server->passwordLogin())
        GTEST_SKIP() << "no password login on this sshd";
    writeBytes(r.environment.knownHostsPath, server->hostKeyLine().toUtf8() + "\n");
    r.password = "not the password";
    EXPECT_EQ(errorOf([&] { publish(r); }), "Le serveur 127.0.0.1 a refusé l'utilisateur ou le mot de passe.");
    EXPECT_FALSE(QFileInfo::exists(server->root() + "/album"));
}

// The user's SSH agent and keys are those the request names: an agent the
// environment names but the request does not is never asked for a key.
TEST_F(PublishingTest, LogsInThroughTheAgentTheRequestNamesAlone)
{
    if (QStandardPaths::findExecutable("ssh-agent").isEmpty() || QStandardPaths::findExecutable("ssh-add").isEmpty())
        GTEST_SKIP() << "ssh-agent is not installed";
    auto server = startSsh();
    if (!server)
        return;
    const QString socket = dir.filePath("agent.sock");
    QProcess agent;
    agent.start("ssh-agent", {"-D", "-a", socket});
    QDeadlineTimer ready(10000);
    while (!QFileInfo::exists(socket) && !ready.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(socket)) << "ssh-agent did not start";
    QProcess add;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SSH_AUTH_SOCK", socket);
    add.setProcessEnvironment(environment);
    add.start("ssh-add", {server->clientKeyPath()});
    ASSERT_TRUE(add.waitForFinished(10000) && add.exitCode() == 0) << add.readAllStandardError().toStdString();

    // The user's environment, as the window takes it.
    qputenv("SSH_AUTH_SOCK", QFile::encodeName(socket));
    const UserEnvironment user = userPublicationRequest().environment;
    EXPECT_EQ(user.agentSocket, socket);
    EXPECT_EQ(user.knownHostsPath, home + "/.ssh/known_hosts");
    EXPECT_EQ(user.sshKeyPaths,
              (QStringList{home + "/.ssh/id_ed25519", home + "/.ssh/id_ecdsa", home + "/.ssh/id_rsa"}));

    PublicationRequest r = request(*server);
    r.password.clear();
    writeBytes(r.environment.knownHostsPath, server->hostKeyLine().toUtf8() + "\n");
    const QString album = server->root() + "/album";
    // rclone was given no agent, and says so.
    const QString failure = errorOf([&] { publish(r); });
    EXPECT_TRUE(failure.contains("ssh-agent")) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(album));

    qunsetenv("SSH_AUTH_SOCK");
    r.environment.agentSocket = user.agentSocket;
    expectCounts(publish(r), 11, 0, 0, 0);
    EXPECT_EQ(filesBelow(album), published());
}

TEST_F(PublishingTest, ACutConnectionLeavesNoHalfFileAndTheNextOneSendsTheRest)
{
    auto server = startSsh();
    if (!server)
        return;
    // Bigger photos, so that the cut falls in the middle of one.
    for (int i = 1; i <= 3; ++i)
        writeBytes(slideshow + QStringLiteral("/images_h810/00%1-photo%1.jpg").arg(i), photo(i).repeated(8));
    QString whyNot;
    auto proxy = CuttingProxy::start(server->port(), 2500000, &whyNot);
    ASSERT_TRUE(proxy) << whyNot.toStdString();
    PublicationRequest r = request(*server, proxy->port());
    writeBytes(r.environment.knownHostsPath, server->hostKeyLine(proxy->port()).toUtf8() + "\n");
    if (!server->passwordLogin())
        logInWithKey(r, *server);
    const QString album = server->root() + "/album";
    try {
        publish(r);
    } catch (const Error&) {
        // rclone may also carry on over a new connection
    }
    EXPECT_TRUE(proxy->hasCut());
    expectWholeUnderSlideshowNames(album);

    publish(r);
    EXPECT_EQ(filesBelow(album), published());
    EXPECT_EQ(besideTarget(server->root()), QStringList{"album"});
}

// FTP with and without TLS, and WebDAV over HTTPS: the slideshow arrives
// whole; a certificate the system does not know is asked about once, by
// its fingerprint, and trusted from then on.
TEST_F(PublishingTest, OverFtpFtpsAndWebDav)
{
    for (const Protocol protocol : {Protocol::WebDav, Protocol::Ftps, Protocol::Ftp}) {
        SCOPED_TRACE(protocolName(protocol).toStdString());
        QString address;
        const std::unique_ptr<TlsLoopbackServer> server = startServer(protocol, &address);
        if (!server)
            continue;
        const PublicationRequest r = request(*server, protocol, address);
        answers.asked.clear();

        try {
            expectCounts(publish(r), 11, 0, 0, 0);
        } catch (const Error& error) {
            ADD_FAILURE() << error.message().toStdString();
            continue;
        }
        const QString album = server->root() + "/album";
        EXPECT_EQ(filesBelow(album), published());
        if (protocol == Protocol::Ftp) {
            EXPECT_TRUE(answers.asked.isEmpty());
        } else {
            ASSERT_EQ(answers.asked.size(), 1);
            EXPECT_TRUE(answers.asked[0].contains(server->certificateFingerprint()));
        }
        writeBytes(slideshow + "/2-manu.html", "manu 2 over " + protocolName(protocol).toUtf8());
        expectCounts(publish(r), 1, 0, 0, 10);
        EXPECT_EQ(filesBelow(album), published());
        EXPECT_LE(answers.asked.size(), 1);
        QFile::remove(slideshow + "/.kelvora.json");
    }
}

// "Annuler" in the middle of the transfer: it stops there, leaves no file
// half-written under a slideshow name, and the next publication completes.
TEST_F(PublishingTest, ACancelStopsTheTransferAndTheNextOneCompletes)
{
    auto server = startSsh();
    if (!server)
        return;
    for (int i = 1; i <= 3; ++i)
        writeBytes(slideshow + QStringLiteral("/images_h810/00%1-photo%1.jpg").arg(i), photo(i).repeated(20));
    PublicationRequest r = request(*server);
    writeBytes(r.environment.knownHostsPath, server->hostKeyLine().toUtf8() + "\n");
    if (!server->passwordLogin())
        logInWithKey(r, *server);
    const QString album = server->root() + "/album";
    bool cancel = false;
    const PublicationHooks hooks{{}, [&] { return cancel; }, [&](int done, int) { cancel = cancel || done >= 1; }};
    EXPECT_THROW(publishSlideshow(r, hooks), RcloneCancelled);
    EXPECT_FALSE(QFileInfo::exists(album + "/index.html"));
    expectWholeUnderSlideshowNames(album);

    publish(r);
    EXPECT_EQ(filesBelow(album), published());
}

// Over each protocol, the modern presentation's files reach the server byte
// for byte, the classic pages a classic publication put there are removed
// as any file the slideshow no longer has, and so are the modern files
// when it goes back to the classic pages. What someone else put there, a
// classic page's name or a thumbnail's folder, stays.
TEST_F(PublishingTest, EachPresentationSendsItsFilesAndRemovesTheOthersWePublished)
{
    makeModern();
    const Files theirs{{"5-auto.html", "someone's page"}, {"vignettes/theirs.jpg", "someone's thumbnail"}};
    const auto expected = [&](bool modern) {
        Files files = published(modern);
        files.insert(theirs);
        return files;
    };
    for (const Protocol protocol : {Protocol::Sftp, Protocol::WebDav, Protocol::Ftp}) {
        SCOPED_TRACE(protocolName(protocol).toStdString());
        std::unique_ptr<SshServer> ssh;
        std::unique_ptr<TlsLoopbackServer> other;
        PublicationRequest r;
        QString root;
        if (protocol == Protocol::Sftp) {
            if (!(ssh = startSsh()))
                continue;
            r = request(*ssh);
            writeBytes(r.environment.knownHostsPath, ssh->hostKeyLine().toUtf8() + "\n");
            if (!ssh->passwordLogin())
                logInWithKey(r, *ssh);
            root = ssh->root();
        } else {
            QString address;
            if (!(other = startServer(protocol, &address)))
                continue;
            r = request(*other, protocol, address);
            root = other->root();
        }
        forgetPublication(); // each server gets the slideshow afresh
        const QString album = root + "/album";

        expectCounts(publish(r), 11, 0, 0, 0);
        EXPECT_EQ(filesBelow(album), published());
        for (const auto& [path, bytes] : theirs.asKeyValueRange()) {
            QDir().mkpath(QFileInfo(album + "/" + path).path());
            writeBytes(album + "/" + path, bytes);
        }
        // Someone's file where a thumbnail goes is replaced only once the
        // user agrees. The thumbnails go one by one into their folder there,
        // the 2x images come in theirs whole.
        writeBytes(album + "/vignettes/002-photo2.jpg", "someone's thumbnail");
        if (other)
            other->handRootToServer();

        r.modern = true;
        // Its folders, pages, overview, script and style sheet sent; the
        // images, the ZIP and the cover page left as they are.
        answers.asked.clear();
        expectCounts(publish(r), 12, 0, 6, 5);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].contains("vignettes/002-photo2.jpg")) << answers.asked[0].toStdString();
        EXPECT_EQ(filesBelow(album), expected(true));
        expectCounts(publish(r), 0, 0, 0, 17);

        r.modern = false;
        expectCounts(publish(r), 6, 0, 12, 5);
        EXPECT_EQ(filesBelow(album), expected(false));
    }
}
