#include "publish/publication_target.h"

#include <QUrl>

namespace {

// The port typed, when it is one; 0 otherwise.
int givenPort(const PublicationTarget& target)
{
    bool number = false;
    const int port = target.port.trimmed().toInt(&number);
    return number && port > 0 && port < 65536 ? port : 0;
}

} // namespace

int defaultPort(Protocol protocol)
{
    switch (protocol) {
    case Protocol::Sftp:
        return 22;
    case Protocol::Ftps:
    case Protocol::Ftp:
        return 21;
    case Protocol::WebDav:
        return 443;
    }
    return 0;
}

int targetPort(const PublicationTarget& target)
{
    if (const int port = givenPort(target))
        return port;
    if (target.protocol == Protocol::WebDav)
        return webDavUrl(target).port(defaultPort(target.protocol));
    return defaultPort(target.protocol);
}

QUrl webDavUrl(const PublicationTarget& target)
{
    QUrl url(target.server.contains(QStringLiteral("://")) ? target.server : QStringLiteral("https://") + target.server);
    url.setScheme(QStringLiteral("https"));
    url.setPassword(QString()); // an address typed with one never shows it
    if (const int port = givenPort(target))
        url.setPort(port);
    return url;
}

ServerLogin serverLogin(const QString& server)
{
    const qsizetype scheme = server.indexOf(QStringLiteral("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = start;
    while (end < server.size() && !QStringView(u"/?#").contains(server[end]))
        ++end;
    const qsizetype at = end > start ? server.lastIndexOf(u'@', end - 1) : -1;
    const QString login = at < start ? QString() : server.mid(start, at - start);
    const qsizetype colon = login.indexOf(u':');
    if (colon < 0)
        return {server, {}, {}};
    const QString user = login.left(colon);
    // Without a user name, nothing of the login is left.
    return {server.left(start) + (user.isEmpty() ? server.mid(at + 1) : user + server.mid(at)),
            QUrl::fromPercentEncoding(user.toUtf8()), QUrl::fromPercentEncoding(login.mid(colon + 1).toUtf8())};
}

QString targetHost(const PublicationTarget& target)
{
    return target.protocol == Protocol::WebDav ? webDavUrl(target).host() : target.server.trimmed();
}

QString protocolName(Protocol protocol)
{
    switch (protocol) {
    case Protocol::Sftp:
        return QStringLiteral("sftp");
    case Protocol::Ftps:
        return QStringLiteral("ftps");
    case Protocol::Ftp:
        return QStringLiteral("ftp");
    case Protocol::WebDav:
        return QStringLiteral("webdav");
    }
    return {};
}

QString publicationAddress(const PublicationTarget& target)
{
    QUrl url;
    if (target.protocol == Protocol::WebDav) {
        url = webDavUrl(target);
    } else {
        url.setScheme(protocolName(target.protocol));
        url.setHost(targetHost(target));
    }
    if (!target.user.isEmpty())
        url.setUserName(target.user);
    url.setPort(targetPort(target));
    QString path = url.path();
    if (!target.folder.isEmpty()) {
        if (!path.endsWith(u'/'))
            path += u'/';
        path += target.folder.startsWith(u'/') ? target.folder.mid(1) : target.folder;
    }
    url.setPath(path.isEmpty() ? QStringLiteral("/") : path);
    return url.toString(QUrl::RemovePassword | QUrl::FullyEncoded);
}

QStringList publishedLines(const QString& address, int sent, int renamed, int removed, int unchanged)
{
    return {QStringLiteral("(*) Diaporama publié sur \"%1\": %2 fichiers envoyés, %3 renommés, %4 supprimés, %5 "
                           "inchangés.")
                .arg(address, QString::number(sent), QString::number(renamed), QString::number(removed),
                     QString::number(unchanged)),
            QString()};
}
