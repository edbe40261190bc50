// Whom a publication trusts: a man in the middle that shows the real server
// to some connections and an impostor to the others gets neither the
// password nor the slideshow; a server is known under the names ssh gives
// it; a certificate rclone cannot be held to is refused before any question.
#include "tests/publish/publishing_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/qt_printers.h"

#include <QProcess>

namespace {

std::unique_ptr<TlsLoopbackServer> startTls(Protocol protocol, const QString& workDir, QString* whyNot)
{
    if (protocol == Protocol::WebDav)
        return WebDavServer::start(workDir, whyNot);
    return FtpServer::start(workDir, FtpSecurity::ExplicitTls, whyNot);
}

// `arguments` run to their end: their output, or nothing when they failed.
QByteArray outputOf(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

TEST_F(PublishingTest, AnSshImpostorBehindARelayGetsNeitherThePasswordNorTheSlideshow)
{
    using Client = ImpostorRelay::Client;
    const struct {
        const char* name;
        bool known; // known_hosts holds the real server's key
        ImpostorRelay::Choice honest;
    } cases[] = {
        // The real key only to a scan of Ed25519 keys alone; every other
        // connection sees the impostor's ECDSA key, the kind rclone asks for first.
        {"known", true, [](const Client& client) { return client.hostKeyAlgorithms == QStringList{"ssh-ed25519"}; }},
        // Every key scan reaches the real server, and rclone the impostor.
        {"unknown", false, [](const Client& client) { return !client.sshVersion.contains("rclone"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString whyNot;
        auto real = SshServer::start(dir.filePath(QStringLiteral("real-") + c.name), &whyNot);
        auto impostor =
            real ? SshServer::start(dir.filePath(QStringLiteral("impostor-") + c.name), &whyNot, {"ecdsa", "ed25519"})
                 : nullptr;
        if (!impostor || !impostor->passwordLogin())
            GTEST_SKIP() << "sshd with a password login cannot run here: " << whyNot.toStdString();
        auto relay = ImpostorRelay::startSsh(real->port(), impostor->port(), c.honest, &whyNot);
        ASSERT_TRUE(relay) << whyNot.toStdString();
        const PublicationRequest r = request(*real, relay->port());
        QFile::remove(r.environment.knownHostsPath);
        if (c.known)
            writeBytes(r.environment.knownHostsPath, real->hostKeyLine(relay->port()).toUtf8() + "\n");
        answers.asked.clear();

        EXPECT_EQ(errorOf([&] { publish(r); }), "La clé du serveur 127.0.0.1 a changé: publication refusée.");
        EXPECT_GT(relay->impostorConnections(), 0);
        if (c.known) {
            EXPECT_EQ(answers.asked, QStringList());
        } else {
            // The key accepted is the real one, which rclone is then held to.
            ASSERT_EQ(answers.asked.size(), 1);
            EXPECT_TRUE(answers.asked[0].contains(real->hostFingerprint()));
        }
        EXPECT_FALSE(QFileInfo::exists(real->root() + "/album"));
        EXPECT_EQ(filesBelow(impostor->root()).keys(), QStringList());
        EXPECT_FALSE(readBytes(impostor->logPath()).contains("password for")) << "no login with the password";
    }
}

// Debian's ssh writes known_hosts hashed, from the name in lower case: the
// server is the same one whatever case its name is typed in. A server with
// keys of several kinds is asked about by the one rclone is shown.
TEST_F(PublishingTest, AnSftpServerIsKnownUnderTheNameSshGivesIt)
{
    QString whyNot;
    auto server = SshServer::start(dir.filePath("servers"), &whyNot, {"ed25519", "ecdsa"});
    if (!server)
        GTEST_SKIP() << "sshd cannot run here: " << whyNot.toStdString();
    PublicationRequest r = request(*server);
    if (!server->passwordLogin())
        logInWithKey(r, *server);
    r.target.server = "LOCALHOST"; // 127.0.0.1 in /etc/hosts
    const QString name = QStringLiteral("[localhost]:%1").arg(server->port());
    const auto recordAsSshDoes = [&] {
        QByteArray lines;
        for (const char* type : {"ed25519", "ecdsa"})
            lines += server->hostKeyLine(0, type).replace("[127.0.0.1]", "[localhost]").toUtf8() + '\n';
        writeBytes(r.environment.knownHostsPath, lines);
        ASSERT_FALSE(outputOf("ssh-keygen", {"-H", "-f", r.environment.knownHostsPath}).isNull());
        QFile::remove(r.environment.knownHostsPath + ".old");
    };

    recordAsSshDoes();
    expectCounts(publish(r), 11, 0, 0, 0);
    EXPECT_EQ(answers.asked, QStringList()) << "known as ssh knows it";

    ASSERT_TRUE(server->replaceHostKey(&whyNot)) << whyNot.toStdString();
    EXPECT_EQ(errorOf([&] { publish(r); }), "La clé du serveur LOCALHOST a changé: publication refusée.");
    EXPECT_EQ(answers.asked, QStringList()) << "a known server is never asked about";

    // Not known: the key asked about and recorded is the one rclone is
    // shown, under the name ssh looks up.
    QFile::remove(r.environment.knownHostsPath);
    expectCounts(publish(r), 0, 0, 0, 11);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains(server->hostFingerprint("ecdsa"))) << answers.asked[0].toStdString();
    const QString found = QString::fromUtf8(outputOf("ssh-keygen", {"-F", name, "-f", r.environment.knownHostsPath}));
    EXPECT_TRUE(found.contains(server->hostKeyLine(0, "ecdsa").section(u' ', 1))) << found.toStdString();
    expectCounts(publish(r), 0, 0, 0, 11);
    EXPECT_EQ(answers.asked.size(), 1);
}

// The probe that shows the certificate reaches the real server, and every
// connection of rclone's an impostor with a certificate of its own for the
// same address: the certificate accepted is the only one rclone takes.
TEST_F(PublishingTest, ATlsImpostorBehindARelayGetsNeitherThePasswordNorTheSlideshow)
{
    for (const Protocol protocol : {Protocol::Ftps, Protocol::WebDav}) {
        const QString kind = protocolName(protocol);
        SCOPED_TRACE(kind.toStdString());
        QString whyNot;
        auto real = startTls(protocol, dir.filePath("real-" + kind), &whyNot);
        auto impostor = real ? startTls(protocol, dir.filePath("impostor-" + kind), &whyNot) : nullptr;
        if (!impostor)
            GTEST_SKIP() << kind.toStdString() << " cannot run here: " << whyNot.toStdString();
        auto relay = ImpostorRelay::start(
            real->port(), impostor->port(), [](const ImpostorRelay::Client& client) { return client.number == 0; },
            &whyNot);
        ASSERT_TRUE(relay) << whyNot.toStdString();
        PublicationRequest r = request(*real, protocol,
                                       protocol == Protocol::WebDav
                                           ? QStringLiteral("https://127.0.0.1:%1/dav/").arg(relay->port())
                                           : QStringLiteral("127.0.0.1"));
        if (protocol == Protocol::Ftps)
            r.target.port = QString::number(relay->port());
        answers.asked.clear();

        EXPECT_EQ(errorOf([&] { publish(r); }),
                  "Le certificat du serveur 127.0.0.1 n'est pas valable: publication refusée.");
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].contains(real->certificateFingerprint()));
        EXPECT_GT(relay->impostorConnections(), 0);
        EXPECT_EQ(filesBelow(impostor->root()).keys(), QStringList());
        EXPECT_EQ(filesBelow(real->root()).keys(), QStringList());
        // vsftpd logs every command, the password as "<password>".
        EXPECT_FALSE(readBytes(impostor->logPath()).contains("PASS")) << "no login with the password";
    }
}

// rclone checks the name and the dates of the one certificate it is held
// to: one that is not valid for the name the server goes by is refused
// before anything is asked, on FTPS as on WebDAV.
TEST_F(PublishingTest, ACertificateNotValidForTheServersNameIsRefusedUnasked)
{
    for (const Protocol protocol : {Protocol::Ftps, Protocol::WebDav}) {
        const QString kind = protocolName(protocol);
        SCOPED_TRACE(kind.toStdString());
        QString whyNot;
        auto server = startTls(protocol, dir.filePath(kind), &whyNot);
        if (!server)
            GTEST_SKIP() << kind.toStdString() << " cannot run here: " << whyNot.toStdString();
        // Its certificate is for 127.0.0.1 alone.
        const QString address = QStringLiteral("https://localhost:%1/dav/").arg(server->port());
        const PublicationRequest r = request(*server, protocol, protocol == Protocol::WebDav ? address : "localhost");
        answers.asked.clear();

        EXPECT_EQ(errorOf([&] { publish(r); }),
                  "Le certificat du serveur localhost n'est pas valable pour ce nom ou à cette date: publication "
                  "refusée.");
        EXPECT_EQ(answers.asked, QStringList());
        EXPECT_EQ(filesBelow(server->root()).keys(), QStringList());
    }
}
