// The servers the publishing tests publish to: each takes its user's login
// and a write through rclone, the client the program itself drives.
#include "tests/support/files.h"
#include "tests/support/loopback_servers.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the real rclone and waits for it to end. Remotes are spelled out in full in the arguments,
// so no configuration has to be written first.
struct Rclone {
    QString config; // an empty file of the test's: no user's remotes
    // Gives true for a normal end with exit code 0. A caller that only needs the verdict leaves
    // `output` null.
    bool run(const QStringList& arguments, QString* output = nullptr) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("RCLONE_CONFIG", config);
        process.setProcessEnvironment(environment);
        // rclone reports errors on stderr; merged, they reach `output`, where the "key mismatch"
        // check and the failure messages read them.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // One try only. With rclone's usual retries, the upload the proxy cuts would be sent again
        // within the same run, pass the second time, and count as a success.
        process.start("rclone",
            QStringList {"--retries", "1", "--low-level-retries", "1", "--contimeout", "5s", "--timeout", "10s"}
                + arguments);
        process.waitForFinished(120000);
        if (output)
            *output = QString::fromUtf8(process.readAll());
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // rclone takes `pass=` in its own reversible encoding, not in clear, so even a wrong password
    // has to go through here to be refused as a password.
    QString obscure(const QString& password) const
    {
        QString output;
        run({"obscure", password}, &output);
        return output.trimmed();
    }
};

// Each test has its own folder. The servers are locals of the test bodies, so they are gone before
// `dir` removes the files they use.
class LoopbackServers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running. The last test below is no part of
        // this fixture and runs without rclone.
        if (QStandardPaths::findExecutable("rclone").isEmpty())
            GTEST_SKIP() << "rclone is not installed";
        rclone.config = dir.filePath("rclone.conf");
        writeBytes(dir.filePath("page.html"), "<p>Chillon</p>\n");
    }
    QString page() const { return dir.filePath("page.html"); }

    QTemporaryDir dir;
    Rclone rclone;
};

QString sftpRemote(const SshServer& server, const QString& knownHosts, const QString& login)
{
    // The number fills %1 first; the three strings then go in together, so a percent sign within
    // one of them is not taken for a placeholder.
    return QStringLiteral(":sftp,host=127.0.0.1,port=%1,user=%2,known_hosts_file=%3,%4:")
        .arg(server.port())
        .arg(server.user(), knownHosts, login);
}

TEST_F(LoopbackServers, SshTakesKeyAndPasswordAndShowsItsHostKey)
{
    QString whyNot;
    std::unique_ptr<SshServer> server = SshServer::start(dir.path(), &whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    const QString knownHosts = dir.filePath("known_hosts");
    // rclone compares the server's key with this file, so the line must be there before the first
    // connection.
    writeBytes(knownHosts, server->hostKeyLine().toUtf8() + '\n');

    QString output;
    EXPECT_TRUE(rclone.run({"copyto", page(),
                               sftpRemote(*server, knownHosts, "key_file=" + server->clientKeyPath()) + server->root()
                                   + "/by-key/index.html"},
        &output))
        << output.toStdString();
    EXPECT_EQ(readBytes(server->root() + "/by-key/index.html"), "<p>Chillon</p>\n");
    if (server->passwordLogin()) {
        const QString login = "pass=" + rclone.obscure(server->password());
        EXPECT_TRUE(rclone.run(
            {"copyto", page(), sftpRemote(*server, knownHosts, login) + server->root() + "/by-password.html"}, &output))
            << output.toStdString();
        EXPECT_EQ(readBytes(server->root() + "/by-password.html"), "<p>Chillon</p>\n");
        // Listing needs nothing but a login, so the wrong password is what makes this fail.
        EXPECT_FALSE(rclone.run({"lsf", sftpRemote(*server, knownHosts, "pass=" + rclone.obscure("wrong"))}));
    }

    QProcess keygen;
    keygen.start("ssh-keygen", {"-l", "-f", knownHosts});
    keygen.waitForFinished();
    // ssh-keygen prints the key size, the fingerprint, then the name: of "256 SHA256:abc host
    // (ED25519)", field 1 is "SHA256:abc".
    EXPECT_EQ(QString::fromUtf8(keygen.readAll()).section(u' ', 1, 1), server->hostFingerprint());

    const QString oldFingerprint = server->hostFingerprint();
    ASSERT_TRUE(server->replaceHostKey(&whyNot)) << whyNot.toStdString();
    EXPECT_NE(server->hostFingerprint(), oldFingerprint);
    const QString keyLogin = "key_file=" + server->clientKeyPath();
    // known_hosts still holds the old key while the login is the one that worked above. The text
    // is checked too, since a server that did not come back would also fail.
    EXPECT_FALSE(rclone.run({"lsf", sftpRemote(*server, knownHosts, keyLogin)}, &output));
    EXPECT_TRUE(output.contains("key mismatch")) << output.toStdString();
    // With the new key listed the same command succeeds, so nothing but the host key stood in the
    // way.
    writeBytes(knownHosts, server->hostKeyLine().toUtf8() + '\n');
    EXPECT_TRUE(rclone.run({"lsf", sftpRemote(*server, knownHosts, keyLogin)}, &output)) << output.toStdString();
}

TEST_F(LoopbackServers, FtpTakesALoginAndAWriteAndWantsTlsWhenAskedTo)
{
    // Each server is destroyed at the end of its turn, before the next starts in the same folder.
    // A skip leaves the whole test, so the TLS turn is not tried if the plain server cannot start.
    for (FtpSecurity security : {FtpSecurity::Plain, FtpSecurity::ExplicitTls}) {
        const bool tls = security == FtpSecurity::ExplicitTls;
        SCOPED_TRACE(tls ? "explicit TLS" : "plain");
        QString whyNot;
        std::unique_ptr<FtpServer> server = FtpServer::start(dir.path(), security, &whyNot);
        if (!server)
            GTEST_SKIP() << whyNot.toStdString();
        // Left without its closing colon, so that `options` can add the TLS settings before ending
        // it.
        const QString remote = QStringLiteral(":ftp,host=127.0.0.1,port=%1,user=%2,pass=%3")
                                   .arg(server->port())
                                   .arg(server->user(), rclone.obscure(server->password()));
        // rclone's FTP checks a certificate against the system's authorities
        // only, never against --ca-cert: the test checks the fingerprint instead.
        const QString options = tls ? ",explicit_tls=true,no_check_certificate=true:" : ":";

        QString output;
        EXPECT_TRUE(rclone.run({"copyto", page(), remote + options + "www/index.html"}, &output))
            << output.toStdString();
        EXPECT_EQ(readBytes(server->root() + "/www/index.html"), "<p>Chillon</p>\n");
        if (tls) {
            // The same login without `explicit_tls`: a server that asks for TLS must refuse it.
            EXPECT_FALSE(rclone.run({"lsf", remote + ":"}));
            QProcess openssl;
            openssl.start("openssl", {"x509", "-noout", "-fingerprint", "-sha256", "-in", server->certificatePath()});
            openssl.waitForFinished();
            // openssl prints a label, "=", then the fingerprint; everything after the first "=" is
            // kept.
            EXPECT_EQ(
                QString::fromUtf8(openssl.readAll()).section(u'=', 1).trimmed(), server->certificateFingerprint());
        }
    }
}

TEST_F(LoopbackServers, WebDavTakesALoginAndAWriteAndMayDeleteWhatTheTestPutThere)
{
    QString whyNot;
    std::unique_ptr<WebDavServer> server = WebDavServer::start(dir.path(), &whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    const auto remoteWith = [&](const QString& password) {
        // The URL is quoted because the colons in it would otherwise end the list of options.
        return QStringLiteral(":webdav,url='%1',vendor=other,user=%2,pass=%3:")
            .arg(server->url(), server->user(), rclone.obscure(password));
    };
    const QString remote = remoteWith(server->password());
    // Here rclone does verify the certificate, against the server's own. Every run below passes
    // it, so the last one fails on the password and not on the certificate.
    const QStringList checked = {"--ca-cert", server->certificatePath()};

    QString output;
    EXPECT_TRUE(rclone.run(checked + QStringList {"copyto", page(), remote + "www/index.html"}, &output))
        << output.toStdString();
    EXPECT_EQ(readBytes(server->root() + "/www/index.html"), "<p>Chillon</p>\n");

    // A folder the test made: the server may delete in it only once it is its own.
    ASSERT_TRUE(QDir().mkpath(server->root() + "/old"));
    writeBytes(server->root() + "/old/index.html", "old");
    server->handRootToServer();
    EXPECT_TRUE(rclone.run(checked + QStringList {"deletefile", remote + "old/index.html"}, &output))
        << output.toStdString();
    EXPECT_FALSE(QFile::exists(server->root() + "/old/index.html"));

    EXPECT_FALSE(rclone.run(checked + QStringList {"lsf", remoteWith("wrong")}));
}

TEST_F(LoopbackServers, ProxyCutsOneUploadAndLetsTheNextThrough)
{
    QString whyNot;
    std::unique_ptr<SshServer> server = SshServer::start(dir.path(), &whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    // The cut comes after 256 KiB and the photo is 4 MiB, sixteen times that, so it falls inside
    // the first upload.
    std::unique_ptr<CuttingProxy> proxy = CuttingProxy::start(server->port(), 256 * 1024, &whyNot);
    ASSERT_TRUE(proxy) << whyNot.toStdString();
    const QString knownHosts = dir.filePath("known_hosts");
    // rclone connects to the proxy's port and looks the host up under that port, though the key it
    // is shown is the SSH server's.
    writeBytes(knownHosts, server->hostKeyLine(proxy->port()).toUtf8() + '\n');
    const QString remote = QStringLiteral(":sftp,host=127.0.0.1,port=%1,user=%2,known_hosts_file=%3,key_file=%4:%5/")
                               .arg(proxy->port())
                               .arg(server->user(), knownHosts, server->clientKeyPath(), server->root());
    QByteArray photo(4 * 1024 * 1024, '\0');
    // Varied bytes, starting 0, 221, 187, so that a stretch left as zeros would show in the final
    // comparison.
    for (qsizetype i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<char>((i * 7919) >> 3);
    writeBytes(dir.filePath("photo.jpg"), photo);

    QString output;
    EXPECT_FALSE(rclone.run({"copyto", dir.filePath("photo.jpg"), remote + "photo.jpg"}, &output))
        << output.toStdString();
    // Ties the failure above to the cut, not to a login or a path that was wrong.
    EXPECT_TRUE(proxy->hasCut());
    EXPECT_TRUE(rclone.run({"copyto", dir.filePath("photo.jpg"), remote + "photo.jpg"}, &output))
        << output.toStdString();
    EXPECT_EQ(readBytes(server->root() + "/photo.jpg"), photo);
}

// The bytes themselves, without rclone: those before the cut reach the
// server, none after, and both ends see the connection close.
TEST(CuttingProxy, PassesTheBytesBeforeItsCutThenClosesAndCutsOnce)
{
    QTcpServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost));
    QString whyNot;
    std::unique_ptr<CuttingProxy> proxy = CuttingProxy::start(target.serverPort(), 1000, &whyNot);
    ASSERT_TRUE(proxy) << whyNot.toStdString();

    // What the server receives of `sent`; the client closes its end only
    // when told to, so that only the proxy can close the one it cuts.
    const auto relay = [&](const QByteArray& sent, bool clientCloses) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(proxy->port()));
        if (!client.waitForConnected(5000) || !target.waitForNewConnection(5000))
            return QByteArray("not connected");
        // Qt makes this socket a child of `target`; deleting it earlier, at the end of each relay,
        // also takes it off its parent.
        std::unique_ptr<QTcpSocket> server(target.nextPendingConnection());
        client.write(sent);
        client.waitForBytesWritten(5000);
        if (clientCloses)
            client.disconnectFromHost();
        QByteArray received;
        // Ends when the connection closes or after five silent seconds. The state checked next
        // tells the two apart: after a mere timeout the socket would still be connected.
        while (server->waitForReadyRead(5000))
            received += server->readAll();
        EXPECT_EQ(server->state(), QAbstractSocket::UnconnectedState);
        // waitForDisconnected gives false on a socket already closed, hence the state is looked at
        // first.
        EXPECT_TRUE(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(5000));
        return received;
    };
    // Of 4400 bytes sent, the first 1000 pass: the 400 "a" and 600 of the "b".
    EXPECT_EQ(relay(QByteArray(400, 'a') + QByteArray(4000, 'b'), false), QByteArray(400, 'a') + QByteArray(600, 'b'));
    EXPECT_TRUE(proxy->hasCut());
    // Four times the limit, yet all of it passes, as the one cut is spent.
    EXPECT_EQ(relay(QByteArray(4000, 'c'), true), QByteArray(4000, 'c'));
}

} // namespace
