#include "publish/remote_fs.h"

#include <QStringList>

namespace {

// A connection string's value in double quotes, a quote inside doubled.
QString quoted(const QString& value)
{
    QString text = value;
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void add(QStringList& options, const char* name, const QString& value)
{
    if (!value.isEmpty())
        options.append(QString::fromLatin1(name) + u'=' + quoted(value));
}

// Where and as whom: the same for SFTP and FTP.
void addLogin(QStringList& options, const PublicationTarget& target, const RemoteLogin& login)
{
    add(options, "host", targetHost(target));
    add(options, "port", QString::number(targetPort(target)));
    add(options, "user", target.user);
    add(options, "pass", login.obscuredPassword);
}

} // namespace

QString remoteFs(const PublicationTarget& target, const RemoteLogin& login, bool twin)
{
    QStringList options;
    switch (target.protocol) {
    case Protocol::Sftp:
        options.append(QStringLiteral("sftp"));
        addLogin(options, target, login);
        add(options, "known_hosts_file", login.knownHostsFile);
        if (login.obscuredPassword.isEmpty()) {
            if (login.useAgent)
                add(options, "key_use_agent", QStringLiteral("true"));
            else
                add(options, "key_file", login.keyFile);
        }
        // No command is run on the server: only the file transfer is used.
        add(options, "shell_type", QStringLiteral("none"));
        add(options, "md5sum_command", QStringLiteral("none"));
        add(options, "sha1sum_command", QStringLiteral("none"));
        // A link on the server is left out of every listing rather than
        // followed: whoever may write in the web folder could otherwise
        // point one at any folder the login reaches. followingLinks() takes
        // the setting out again, for a listing that shows where links are.
        add(options, "skip_links", QStringLiteral("true"));
        if (twin)
            add(options, "idle_timeout", QStringLiteral("61s"));
        break;
    case Protocol::Ftps:
    case Protocol::Ftp:
        options.append(QStringLiteral("ftp"));
        addLogin(options, target, login);
        if (target.protocol == Protocol::Ftps)
            add(options, "explicit_tls", QStringLiteral("true"));
        // Many servers leave hidden files out of a listing unless asked:
        // the folder where files wait before taking their names is one.
        add(options, "force_list_hidden", QStringLiteral("true"));
        if (twin)
            add(options, "idle_timeout", QStringLiteral("61s"));
        break;
    case Protocol::WebDav:
        options.append(QStringLiteral("webdav"));
        add(options, "url", webDavUrl(target).toString(QUrl::FullyEncoded));
        add(options, "vendor", QStringLiteral("other"));
        add(options, "user", target.user);
        add(options, "pass", login.obscuredPassword);
        if (twin)
            add(options, "headers", QStringLiteral("X-Kelvora,1"));
        break;
    }
    QString folder = target.folder;
    if (target.protocol == Protocol::WebDav && folder.startsWith(u'/'))
        folder.remove(0, 1); // below the server's address
    return u':' + options.join(u',') + u':' + folder;
}
