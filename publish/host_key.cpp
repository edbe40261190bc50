#include "publish/host_key.h"

#include "publish/random_bytes.h"
#include "text/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int scanSeconds = 10;

// One line of a known_hosts file that names hosts and a key.
struct KnownLine {
    QString marker; // "", "@revoked" or "@cert-authority"
    QStringList patterns;
    HostKey key;
};

std::optional<KnownLine> parseKnownLine(const QString& line)
{
    QStringList fields = line.simplified().split(u' ', Qt::SkipEmptyParts);
    if (fields.isEmpty() || fields.first().startsWith(u'#'))
        return std::nullopt;
    KnownLine known;
    if (fields.first().startsWith(u'@'))
        known.marker = fields.takeFirst();
    if (fields.size() < 3)
        return std::nullopt;
    known.patterns = fields[0].split(u',');
    known.key = {fields[1], fields[2]};
    return known;
}

// A hashed name, "|1|salt|hash", is the HMAC-SHA1 of the name keyed with the salt.
bool hashedNameMatches(const QString& pattern, const QString& name)
{
    const QStringList parts = pattern.split(u'|');
    if (parts.size() != 4 || parts[1] != u"1")
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    return QMessageAuthenticationCode::hash(name.toUtf8(), salt, QCryptographicHash::Sha1).toBase64() ==
           parts[3].toLatin1();
}

bool patternMatches(const QString& pattern, const QString& name)
{
    if (pattern.startsWith(u'|'))
        return hashedNameMatches(pattern, name);
    // Only "*" and "?" are wildcards: "[host]:port" is written as it stands.
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QStringLiteral("\\*"), QStringLiteral(".*")).replace(QStringLiteral("\\?"), QStringLiteral("."));
    const QRegularExpression glob(QRegularExpression::anchoredPattern(expression),
                                  QRegularExpression::CaseInsensitiveOption);
    return glob.match(name).hasMatch();
}

// Whether a line's names cover the server: one pattern matches and no negated one does.
bool namesServer(const QStringList& patterns, const QString& name)
{
    bool matched = false;
    for (const QString& pattern : patterns) {
        if (pattern.startsWith(u'!')) {
            if (patternMatches(pattern.mid(1), name))
                return false;
        } else if (patternMatches(pattern, name)) {
            matched = true;
        }
    }
    return matched;
}

// rclone's SSH client (Go's x/crypto) asks for ECDSA keys first, then RSA,
// then Ed25519, and takes no setting that changes it: a server shows it the
// first of these it has, whatever known_hosts holds.
int preference(const QString& type)
{
    static const QStringList order{"ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521",
                                   "ssh-rsa", "ssh-ed25519"};
    const qsizetype index = order.indexOf(type);
    return index < 0 ? int(order.size()) : int(index);
}

} // namespace

QString HostKey::fingerprint() const
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromBase64(key.toLatin1()), QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

QString knownHostsName(const QString& host, int port)
{
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

KnownHostNames knownHostNames(const QString& host, int port, const QString& sshSettings, const QHostAddress& address)
{
    QHash<QString, QString> settings; // "keyword value" lines, the keyword in lower case
    for (const QString& line : sshSettings.split(u'\n'))
        settings.insert(line.section(u' ', 0, 0), line.section(u' ', 1).trimmed());
    KnownHostNames known;
    known.hashed = settings.value(QStringLiteral("hashknownhosts")) == u"yes";
    // ssh looks a server up under the name it was given in lower case, or
    // under the alias it is told to use instead, which takes no port.
    const QString alias = settings.value(QStringLiteral("hostkeyalias"));
    known.names.append(alias.isEmpty() ? knownHostsName(host.trimmed().toLower(), port) : alias);
    if (settings.value(QStringLiteral("checkhostip")) == u"yes" && !address.isNull() && !address.isLoopback() &&
        QHostAddress(host.trimmed()) != address)
        known.names.append(knownHostsName(address.toString(), port));
    return known;
}

KnownHostNames sshKnownHostNames(const QString& host, int port)
{
    QProcess ssh;
    ssh.setStandardErrorFile(QProcess::nullDevice());
    ssh.start(QStringLiteral("ssh"), {"-G", "-p", QString::number(port), "--", host});
    const QString settings = ssh.waitForFinished(5000) ? QString::fromUtf8(ssh.readAllStandardOutput()) : QString();
    return knownHostNames(host, port, settings, QHostInfo::fromName(host).addresses().value(0));
}

QList<HostKey> scanHostKeys(const QString& host, int port, const std::function<bool()>& cancelled)
{
    QProcess scan;
    scan.setStandardErrorFile(QProcess::nullDevice());
    scan.start(QStringLiteral("ssh-keyscan"),
               {"-t", "ecdsa,rsa,ed25519", "-p", QString::number(port), "-T", QString::number(scanSeconds), "--", host});
    while (!scan.waitForFinished(20))
        if (scan.state() == QProcess::NotRunning || (cancelled && cancelled())) {
            scan.kill();
            scan.waitForFinished();
            return {};
        }
    QList<HostKey> keys;
    for (const QString& line : QString::fromUtf8(scan.readAllStandardOutput()).split(u'\n'))
        if (const std::optional<KnownLine> known = parseKnownLine(line); known && known->marker.isEmpty())
            keys.append(known->key);
    return keys;
}

namespace {

// What a known_hosts file holds for a server. Lines of certificate
// authorities are not used.
struct ServerEntries {
    std::optional<QList<HostKey>> keys; // as knownHostKeys() returns them
    QList<HostKey> revoked;
};

ServerEntries serverEntries(const QString& knownHostsPath, const QStringList& names)
{
    QList<KnownLine> lines;
    if (QFile file(knownHostsPath); file.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (std::optional<KnownLine> known = parseKnownLine(line))
                lines.append(*known);
    ServerEntries entries;
    for (const KnownLine& line : lines)
        if (line.marker == u"@revoked" && std::any_of(names.begin(), names.end(), [&](const QString& name) {
                return namesServer(line.patterns, name);
            }))
            entries.revoked.append(line.key);
    // The first name listed decides, as ssh trusts the server's name before its address.
    for (const QString& name : names) {
        for (const KnownLine& line : lines)
            if (line.marker.isEmpty() && namesServer(line.patterns, name)) {
                if (!entries.keys)
                    entries.keys.emplace();
                if (!entries.revoked.contains(line.key))
                    entries.keys->append(line.key);
            }
        if (entries.keys)
            break;
    }
    return entries;
}

} // namespace

std::optional<QList<HostKey>> knownHostKeys(const QString& knownHostsPath, const QStringList& names)
{
    return serverEntries(knownHostsPath, names).keys;
}

HostKeyStatus checkHostKeys(const QList<HostKey>& keys, const QString& knownHostsPath, const QStringList& names)
{
    const ServerEntries entries = serverEntries(knownHostsPath, names);
    const auto among = [&](const QList<HostKey>& list) {
        return std::any_of(keys.begin(), keys.end(), [&](const HostKey& key) { return list.contains(key); });
    };
    if (among(entries.revoked))
        return HostKeyStatus::Changed;
    if (!entries.keys)
        return HostKeyStatus::Unknown;
    return among(*entries.keys) ? HostKeyStatus::Known : HostKeyStatus::Changed;
}

HostKey negotiatedKey(const QList<HostKey>& keys)
{
    return *std::min_element(keys.begin(), keys.end(),
                             [](const HostKey& a, const HostKey& b) { return preference(a.type) < preference(b.type); });
}

void recordHostKey(const HostKey& key, const QString& knownHostsPath, const KnownHostNames& names)
{
    const QString folder = QFileInfo(knownHostsPath).path();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        throw unableToCreateFile(knownHostsPath);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString keyText = u' ' + key.type + u' ' + key.key + u'\n';
    QByteArray lines;
    if (names.hashed) {
        for (const QString& name : names.names) {
            const QByteArray salt = randomBytes(20);
            const QByteArray hash = QMessageAuthenticationCode::hash(name.toUtf8(), salt, QCryptographicHash::Sha1);
            const QString hashedName = QStringLiteral("|1|%1|%2").arg(QString::fromLatin1(salt.toBase64()),
                                                                       QString::fromLatin1(hash.toBase64()));
            lines += (hashedName + keyText).toUtf8();
        }
    } else {
        lines = (names.names.join(u',') + keyText).toUtf8();
    }
    // Appended in one write, as ssh does, so that a line of another program
    // writing at the same time is never cut in two.
    const int fd = ::open(QFile::encodeName(knownHostsPath).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw unableToCreateFile(knownHostsPath);
    // A file whose last line has no line end gets one first.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    QByteArray bytes = lines;
    if (end > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, end - 1) == 1 && last != '\n')
            bytes.prepend('\n');
    }
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (::close(fd) != 0 || !written)
        throw unableToCreateFile(knownHostsPath);
}
