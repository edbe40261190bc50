// After publications over SFTP, FTPS and WebDAV with a password, the
// password is nowhere but in the rclone that used it: in no file of the
// user's home or of the slideshow, in no other process's command line or
// environment.
#include "tests/publish/publishing_fixture.h"

#include <QRegularExpression>

namespace {

// What a file holds; nothing when it cannot be read (a process of another
// user's, or one that just ended).
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where `secret` shows, in any of the forms it travels in.
QStringList placesHolding(const QString& secret, const QStringList& folders)
{
    const QList<QByteArray> forms{secret.toUtf8(), QUrl::toPercentEncoding(secret), secret.toUtf8().toBase64()};
    const auto holds = [&](const QByteArray& bytes) {
        return std::any_of(forms.begin(), forms.end(), [&](const QByteArray& form) { return bytes.contains(form); });
    };
    QStringList places;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (holds(contentsOf(path)))
                places.append(path);
        }
    }
    const QRegularExpression number(QStringLiteral("^\\d+$"));
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (!number.match(pid).hasMatch() || contentsOf("/proc/" + pid + "/comm") == "rclone\n")
            continue;
        for (const char* part : {"cmdline", "environ"})
            if (holds(contentsOf("/proc/" + pid + "/" + part)))
                places.append("/proc/" + pid + "/" + part);
    }
    return places;
}

} // namespace

TEST_F(PublishingTest, ThePasswordIsNowhereElse)
{
    QString whyNot;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::vector<PublicationRequest> requests;
    if (auto ssh = startSsh(); ssh && ssh->passwordLogin()) {
        PublicationRequest r = request(*ssh);
        writeBytes(r.environment.knownHostsPath, ssh->hostKeyLine().toUtf8() + "\n");
        requests.push_back(r);
        servers.push_back(std::move(ssh));
    }
    if (auto ftps = FtpServer::start(dir.filePath("ftps"), FtpSecurity::ExplicitTls, &whyNot)) {
        PublicationRequest r = request(*ftps, Protocol::Ftps, "127.0.0.1");
        requests.push_back(r);
        servers.push_back(std::move(ftps));
    }
    if (auto dav = WebDavServer::start(dir.filePath("dav"), &whyNot)) {
        requests.push_back(request(*dav, Protocol::WebDav, dav->url()));
        servers.push_back(std::move(dav));
    }
    if (requests.size() < 3)
        GTEST_SKIP() << "a server with a password login cannot run here: " << whyNot.toStdString();
    for (const PublicationRequest& r : requests) {
        SCOPED_TRACE(protocolName(r.target.protocol).toStdString());
        EXPECT_NO_THROW(publish(r));
        QFile::remove(slideshow + "/.kelvora.json"); // the next one publishes everything again
        ASSERT_FALSE(r.password.isEmpty());
        EXPECT_EQ(placesHolding(r.password, {home, slideshow}), QStringList());
    }
}
