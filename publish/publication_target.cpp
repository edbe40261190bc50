#include "publish/publication_target.h"

#include <QUrl>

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

QString publicationAddress(const PublicationTarget& target)
{
    QUrl url;
    if (target.protocol == Protocol::WebDav) {
        url = QUrl(target.server.contains(QStringLiteral("://")) ? target.server
                                                                 : QStringLiteral("https://") + target.server);
        url.setScheme(QStringLiteral("https"));
    } else {
        url.setScheme(target.protocol == Protocol::Sftp   ? QStringLiteral("sftp")
                      : target.protocol == Protocol::Ftps ? QStringLiteral("ftps")
                                                          : QStringLiteral("ftp"));
        url.setHost(target.server);
    }
    url.setPassword(QString()); // an address typed with one never shows it
    if (!target.user.isEmpty())
        url.setUserName(target.user);
    bool given = false;
    const int port = target.port.trimmed().toInt(&given);
    url.setPort(given && port > 0 && port < 65536 ? port : url.port(defaultPort(target.protocol)));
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
