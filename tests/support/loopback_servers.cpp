#include "tests/support/loopback_servers.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <grp.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QString testUser = QStringLiteral("kelvora");
// A space and a colon, so that a password that is passed on badly shows.
const QString testPassword = QStringLiteral("open sesame:42");
const int startSeconds = 10;

void setReason(QString* whyNot, const QString& reason)
{
    if (whyNot)
        *whyNot = reason;
}

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A socket bound to 127.0.0.1 on a port the system picks; -1 if none.
int boundLoopbackSocket(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// A port that nothing listens on now; the server binds it a moment later,
// a race the system's habit of handing out ports in turn makes harmless.
int freeLoopbackPort()
{
    int port = 0;
    const int fd = boundLoopbackSocket(&port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

int connectToLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopbackAddress(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool acceptsConnections(int port)
{
    const int fd = connectToLoopback(port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString lastLines(const QString& path, int count = 15)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split(u'\n');
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(u'\n');
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& content, QString* whyNot)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size())
        return true;
    setReason(whyNot, "cannot write " + path + ": " + file.errorString());
    return false;
}

// Runs a short command to its end; its standard output in `output`.
bool run(const QStringList& command, QString* whyNot, const QByteArray& input = {}, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted()) {
        setReason(whyNot, "cannot run " + command.first() + ": " + process.errorString());
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        setReason(
            whyNot, command.join(u' ') + " failed: " + QString::fromUtf8(process.readAllStandardError()).trimmed());
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool haveProgram(const QString& path, const QString& package, QString* whyNot)
{
    if (QFileInfo(path).isExecutable())
        return true;
    setReason(whyNot, path + " is missing (Debian package " + package + ")");
    return false;
}

// A crypt(3) SHA-512 hash, which both the shadow file and Apache take.
QString passwordHash(const QString& password, QString* whyNot)
{
    QByteArray hash;
    if (!run({"openssl", "passwd", "-6", "-stdin"}, whyNot, password.toUtf8() + '\n', &hash))
        return QString();
    return QString::fromUtf8(hash).trimmed();
}

const QStringList namespacePrefix = {"unshare", "--pid", "--fork", "--kill-child", "--mount"};

// Whether a server can run in PID and mount namespaces of its own: then it
// ends with its first process, children and all, and may see files of the
// test's in place of the system's. Asked once, with a bind mount like the
// ones the SSH server needs.
bool namespacesAllowed(const QString& scratch)
{
    static const bool allowed = [&] {
        const QString file = scratch + "/namespace-probe";
        if (!writeFile(file, {}, nullptr))
            return false;
        const bool ok = run(namespacePrefix + QStringList {"mount", "--bind", file, file}, nullptr);
        QFile::remove(file);
        return ok;
    }();
    return allowed;
}

// A new folder inside `workDir`, its name starting with `kind`.
QString newFolder(const QString& workDir, const QString& kind)
{
    const QDir dir(workDir);
    for (int n = 1;; ++n) {
        const QString name = kind + u'-' + QString::number(n);
        if (!dir.exists(name) && dir.mkpath(name + "/root"))
            return QFileInfo(dir.filePath(name)).absoluteFilePath();
    }
}

// Lets a server that runs as another user reach `path`: its folders from the
// system's temporary folder down may be the test's own, closed to others.
void letOthersThrough(const QString& path)
{
    const QString top = QDir(QDir::tempPath()).canonicalPath();
    for (QString folder = QDir(path).canonicalPath(); folder.startsWith(top + u'/');
         folder = QFileInfo(folder).path()) {
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeOther);
    }
}

void changeOwner(const QString& path, uint uid, uint gid)
{
    if (::geteuid() != 0)
        return;
    ::lchown(QFile::encodeName(path).constData(), uid, gid);
    QDirIterator it(
        path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), uid, gid);
}

// What a mount namespace shows a server at /etc/passwd and /etc/shadow,
// written as `folder`/passwd and `folder`/shadow: the system's users and
// `user`, of uid 0, with `password`; its home is `folder`/home rather than
// root(), which should hold only what a test publishes.
bool writeTestUser(const QString& folder, const QString& user, const QString& password, QString* whyNot)
{
    const QString hash = passwordHash(password, whyNot);
    if (hash.isEmpty())
        return false;
    const QString home = folder + "/home";
    QByteArray users = readFile("/etc/passwd");
    if (!users.isEmpty() && !users.endsWith('\n'))
        users += '\n';
    users += QStringLiteral("%1:x:0:0:Kelvora tests:%2:/bin/sh\n").arg(user, home).toUtf8();
    const QString shadow = QStringLiteral("%1:%2:19000:0:99999:7:::\n").arg(user, hash);
    if (!QDir().mkpath(home)) {
        setReason(whyNot, "cannot make " + home);
        return false;
    }
    return writeFile(folder + "/passwd", users, whyNot) && writeFile(folder + "/shadow", shadow.toUtf8(), whyNot);
}

QString currentUserName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

// ---------------------------------------------------------------------------

LoopbackServer::LoopbackServer(const QString& folder)
    : folder_(folder)
    , root_(folder + "/root")
    , user_(testUser)
    , password_(testPassword)
    , serverUid_(::geteuid())
    , serverGid_(::getegid())
{
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::handRootToServer() const
{
    changeOwner(root_, serverUid_, serverGid_);
}

bool LoopbackServer::launch(QStringList command, QString* whyNot)
{
    if (namespacesAllowed(folder_))
        command = namespacePrefix + command;
    process_.setProgram(command.takeFirst());
    process_.setArguments(command);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(logPath(), QIODevice::Append);
    process_.setStandardErrorFile(logPath(), QIODevice::Append);
    // A group of its own, so that stopping reaches every process the server
    // started even without a PID namespace; and no server outlives a test
    // that crashed.
    process_.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process_.start();
    if (!process_.waitForStarted()) {
        setReason(whyNot, "cannot run " + process_.program() + ": " + process_.errorString());
        return false;
    }
    const QDeadlineTimer deadline(startSeconds * 1000);
    while (!deadline.hasExpired()) {
        if (acceptsConnections(port_))
            return true;
        if (process_.waitForFinished(50)) {
            setReason(whyNot, process_.program() + " stopped at once: " + lastLines(logPath()));
            return false;
        }
    }
    stop();
    setReason(whyNot,
        QStringLiteral("%1 did not listen on 127.0.0.1:%2 within %3 s: %4")
            .arg(process_.program())
            .arg(port_)
            .arg(startSeconds)
            .arg(lastLines(logPath())));
    return false;
}

void LoopbackServer::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Killed outright: a server keeps nothing a gentler stop would save, and
    // unshare ignores SIGTERM while it waits for the server.
    ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(10000);
}

// ---------------------------------------------------------------------------

std::unique_ptr<SshServer> SshServer::start(const QString& workDir, QString* whyNot, const QStringList& hostKeyTypes)
{
    if (!haveProgram("/usr/sbin/sshd", "openssh-server", whyNot)
        || !haveProgram("/usr/bin/ssh-keygen", "openssh-client", whyNot))
        return nullptr;
    std::unique_ptr<SshServer> server(new SshServer(newFolder(workDir, "sftp")));
    server->hostKeyTypes_ = hostKeyTypes;
    server->passwordLogin_ = namespacesAllowed(server->folder_) && QFile::exists("/etc/shadow");
    if (!server->passwordLogin_) {
        server->user_ = currentUserName();
        server->password_.clear();
    }
    server->port_ = freeLoopbackPort();
    if (!server->makeIdentities(whyNot) || !server->writeConfiguration(whyNot)
        || !server->launch(server->command(), whyNot))
        return nullptr;
    return server;
}

static bool makeKey(const QString& path, const QString& type, QString* whyNot)
{
    QFile::remove(path);
    QFile::remove(path + ".pub");
    return run({"/usr/bin/ssh-keygen", "-q", "-t", type, "-N", "", "-C", "", "-f", path}, whyNot);
}

bool SshServer::makeHostKeys(QString* whyNot) const
{
    for (const QString& type : hostKeyTypes_) {
        if (!makeKey(hostKeyPath(type), type, whyNot))
            return false;
    }
    return true;
}

bool SshServer::makeIdentities(QString* whyNot) const
{
    return makeHostKeys(whyNot) && makeKey(clientKeyPath(), "ed25519", whyNot)
        && writeFile(folder_ + "/authorized_keys", readFile(clientKeyPath() + ".pub"), whyNot);
}

bool SshServer::writeConfiguration(QString* whyNot)
{
    QString hostKeys;
    for (const QString& type : hostKeyTypes_)
        hostKeys += "HostKey " + hostKeyPath(type) + "\n";
    const QString config = QStringLiteral("Port %1\n"
                                          "ListenAddress 127.0.0.1\n"
                                          "%2"
                                          "PidFile %3/sshd.pid\n"
                                          "AuthorizedKeysFile %3/authorized_keys\n"
                                          "AllowUsers %4\n"
                                          "PasswordAuthentication %5\n"
                                          "KbdInteractiveAuthentication no\n"
                                          "PubkeyAuthentication yes\n"
                                          "PermitRootLogin yes\n"
                                          "StrictModes no\n"
                                          "UsePAM no\n"
                                          "UseDNS no\n"
                                          "PrintMotd no\n"
                                          "MaxStartups 64\n"
                                          "Subsystem sftp internal-sftp\n")
                               .arg(port_)
                               .arg(hostKeys, folder_, user_, passwordLogin_ ? "yes" : "no");
    if (!writeFile(folder_ + "/sshd_config", config.toUtf8(), whyNot))
        return false;
    if (!passwordLogin_)
        return true;

    // sshd wants its privilege separation folder, which a /run of our own
    // provides where the system has none.
    return writeTestUser(folder_, user_, password_, whyNot) && QDir().mkpath(folder_ + "/run/sshd");
}

QStringList SshServer::command() const
{
    const QStringList sshd = {"/usr/sbin/sshd", "-D", "-e", "-f", folder_ + "/sshd_config"};
    if (!passwordLogin_)
        return sshd;
    const QString script
        = QStringLiteral(R"(mount --bind "$1/passwd" /etc/passwd && mount --bind "$1/shadow" /etc/shadow &&
{ [ -d /run/sshd ] || mount --bind "$1/run" /run; } && shift && exec "$@")");
    return QStringList {"/bin/sh", "-c", script, "sh", folder_} + sshd;
}

QStringList SshServer::hostKeyFields(const QString& type) const
{
    return QString::fromUtf8(readFile(hostKeyPath(type) + ".pub")).trimmed().split(u' ');
}

QString SshServer::hostKeyLine(int throughPort, const QString& type) const
{
    const QStringList fields = hostKeyFields(type);
    return QStringLiteral("[127.0.0.1]:%1 %2 %3")
        .arg(throughPort ? throughPort : port_)
        .arg(fields.value(0), fields.value(1));
}

QString SshServer::hostFingerprint(const QString& type) const
{
    const QByteArray blob = QByteArray::fromBase64(hostKeyFields(type).value(1).toLatin1());
    return "SHA256:"
        + QString::fromLatin1(
            QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals));
}

bool SshServer::replaceHostKey(QString* whyNot)
{
    stop();
    return makeHostKeys(whyNot) && launch(command(), whyNot);
}

// ---------------------------------------------------------------------------

bool TlsLoopbackServer::makeCertificate(QString* whyNot)
{
    LoopbackCertificate made {folder_ + "/certificate.pem", folder_ + "/key.pem", {}, {}};
    if (!run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", made.keyPath, "-out", made.path, "-days", "30", "-subj", "/CN=127.0.0.1", "-addext",
                 "subjectAltName=IP:127.0.0.1"},
            whyNot))
        return false;
    made.pem = QString::fromLatin1(readFile(made.path));
    static const QRegularExpression armour(QStringLiteral("-----[A-Z ]+-----|\\s"));
    const QByteArray der = QByteArray::fromBase64(QString(made.pem).remove(armour).toLatin1());
    made.fingerprint
        = QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
    certificate_ = made;
    return true;
}

// ---------------------------------------------------------------------------

std::unique_ptr<FtpServer> FtpServer::start(const QString& workDir, FtpSecurity security, QString* whyNot)
{
    const bool tls = security == FtpSecurity::ExplicitTls;
    if (!haveProgram("/usr/sbin/vsftpd", "vsftpd", whyNot))
        return nullptr;
    std::unique_ptr<FtpServer> server(new FtpServer(newFolder(workDir, tls ? "ftps" : "ftp")));
    // vsftpd logs in only users the system knows, through PAM: the test's
    // user exists only in a namespace of the server's own.
    if (!namespacesAllowed(server->folder_) || !QFile::exists("/etc/shadow") || !QFileInfo("/etc/pam.d").isDir()) {
        setReason(whyNot,
            "vsftpd needs a mount namespace (as root) and a system with /etc/shadow and /etc/pam.d, "
            "to know the test's user");
        return nullptr;
    }
    server->port_ = freeLoopbackPort();
    if ((tls && !server->makeCertificate(whyNot)) || !server->writeConfiguration(tls, whyNot)
        || !server->launch(server->command(), whyNot))
        return nullptr;
    return server;
}

bool FtpServer::writeConfiguration(bool tls, QString* whyNot)
{
    // Debian's settings where they matter to a client (no MLSD, dot files
    // left out of listings, MDTM that may set a time), but everything on
    // 127.0.0.1 and in this folder. The seccomp sandbox stays off: with it,
    // Debian 12's vsftpd ends every session as soon as it begins.
    QString config = QStringLiteral(R"conf(background=NO
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=%1
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
local_root=%2
chroot_local_user=NO
userlist_enable=NO
pam_service_name=kelvora-ftp
pasv_enable=YES
pasv_address=127.0.0.1
port_enable=NO
seccomp_sandbox=NO
secure_chroot_dir=%3/empty
xferlog_enable=YES
log_ftp_protocol=YES
vsftpd_log_file=%4
)conf")
                         .arg(port_)
                         .arg(root_, folder_, logPath());
    if (tls) {
        // No session reuse on data connections: rclone's client does not offer it.
        config += QStringLiteral(R"conf(ssl_enable=YES
rsa_cert_file=%1
rsa_private_key_file=%2
force_local_logins_ssl=YES
force_local_data_ssl=YES
allow_anon_ssl=NO
ssl_sslv2=NO
ssl_sslv3=NO
ssl_tlsv1=YES
require_ssl_reuse=NO
ssl_ciphers=HIGH
)conf")
                      .arg(certificate_.path, certificate_.keyPath);
    }
    // vsftpd 3.0.3 takes the end of an upload over TLS 1.3 for a broken
    // stream (426) and has no setting for the highest version: OpenSSL's
    // own configuration, for vsftpd alone, stops at TLS 1.2.
    const QByteArray openssl = "openssl_conf = kelvora\n"
                               "[kelvora]\n"
                               "ssl_conf = kelvora_ssl\n"
                               "[kelvora_ssl]\n"
                               "system_default = kelvora_tls\n"
                               "[kelvora_tls]\n"
                               "MaxProtocol = TLSv1.2\n";
    // Debian's PAM service for vsftpd also turns away the users of
    // /etc/ftpusers, root among them, and the test's user has uid 0: the
    // namespace sees a PAM folder with only a password check.
    const QByteArray pam = "auth required pam_unix.so\n"
                           "account required pam_unix.so\n";
    return writeTestUser(folder_, user_, password_, whyNot) && QDir().mkpath(folder_ + "/empty")
        && QDir().mkpath(folder_ + "/pam.d") && writeFile(folder_ + "/pam.d/kelvora-ftp", pam, whyNot)
        && writeFile(folder_ + "/openssl.cnf", openssl, whyNot)
        && writeFile(folder_ + "/vsftpd.conf", config.toUtf8(), whyNot);
}

QStringList FtpServer::command() const
{
    // vsftpd writes why it cannot start to its standard input, which is
    // made the log too. It does not run as the namespace's first process:
    // as such it would also reap the orphans of its sessions, which it
    // does not know, and crash.
    const QString script = QStringLiteral(R"(exec 0>&2 && mount --bind "$1/passwd" /etc/passwd &&
mount --bind "$1/shadow" /etc/shadow && mount --bind "$1/pam.d" /etc/pam.d &&
OPENSSL_CONF="$1/openssl.cnf" /usr/sbin/vsftpd "$1/vsftpd.conf"; exit $?)");
    return {"/bin/sh", "-c", script, "sh", folder_};
}

// ---------------------------------------------------------------------------

namespace {

const QString apacheModules = QStringLiteral("/usr/lib/apache2/modules");
const char* const apacheModuleNames[] = {"mpm_event", "authz_core", "authz_user", "authn_core", "authn_file",
    "auth_basic", "alias", "dav", "dav_fs", "ssl", "socache_shmcb"};

} // namespace

std::unique_ptr<WebDavServer> WebDavServer::start(const QString& workDir, QString* whyNot)
{
    if (!haveProgram("/usr/sbin/apache2", "apache2", whyNot))
        return nullptr;
    for (const char* module : apacheModuleNames) {
        if (!QFile::exists(QStringLiteral("%1/mod_%2.so").arg(apacheModules, module))) {
            setReason(whyNot, QStringLiteral("Apache's module %1 is missing").arg(module));
            return nullptr;
        }
    }
    std::unique_ptr<WebDavServer> server(new WebDavServer(newFolder(workDir, "webdav")));
    server->port_ = freeLoopbackPort();
    if (!server->makeCertificate(whyNot) || !server->writeConfiguration(whyNot)
        || !server->launch({"/usr/sbin/apache2", "-f", server->folder_ + "/httpd.conf", "-DFOREGROUND"}, whyNot))
        return nullptr;
    return server;
}

QString WebDavServer::url() const
{
    return QStringLiteral("https://127.0.0.1:%1/dav/").arg(port_);
}

bool WebDavServer::writeConfiguration(QString* whyNot)
{
    QString config;
    for (const char* module : apacheModuleNames)
        config += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n").arg(module, apacheModules);
    // Apache refuses to serve as root: its workers are then nobody, who must
    // reach, and own, the folders they write.
    QString account;
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        if (!nobody) {
            setReason(whyNot, "Apache cannot run as root and there is no user nobody");
            return false;
        }
        serverUid_ = nobody->pw_uid;
        serverGid_ = nogroup ? nogroup->gr_gid : nobody->pw_gid;
        account = QStringLiteral("User #%1\nGroup #%2\n").arg(serverUid_).arg(serverGid_);
    }
    const QString hash = passwordHash(password_, whyNot);
    if (hash.isEmpty() || !QDir().mkpath(folder_ + "/run") || !QDir().mkpath(folder_ + "/lock")
        || !writeFile(folder_ + "/users", (user_ + u':' + hash + u'\n').toUtf8(), whyNot))
        return false;
    letOthersThrough(folder_);
    changeOwner(folder_ + "/lock", serverUid_, serverGid_);
    handRootToServer();

    config += QStringLiteral(R"conf(ServerRoot "%1"
ServerName 127.0.0.1
Listen 127.0.0.1:%2
PidFile "%1/run/httpd.pid"
DefaultRuntimeDir "%1/run"
Mutex file:%1/run default
ErrorLog "%1/server.log"
LogLevel warn
DocumentRoot "%1/root"
%3StartServers 1
ThreadsPerChild 10
MinSpareThreads 5
MaxSpareThreads 20
MaxRequestWorkers 40

SSLEngine on
SSLCertificateFile "%4"
SSLCertificateKeyFile "%5"
SSLSessionCache "shmcb:%1/run/ssl_cache(512000)"

DavLockDB "%1/lock/dav"
Alias /dav/ "%1/root/"
<Directory "%1/root">
  Dav On
  AllowOverride None
  AuthType Basic
  AuthName "Kelvora"
  AuthBasicProvider file
  AuthUserFile "%1/users"
  Require valid-user
</Directory>
)conf")
                  .arg(folder_)
                  .arg(port_)
                  .arg(account, certificate_.path, certificate_.keyPath);
    return writeFile(folder_ + "/httpd.conf", config.toUtf8(), whyNot);
}

// ---------------------------------------------------------------------------

namespace {

bool sendAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    return sendAll(fd, bytes.constData(), bytes.size());
}

// Reads from `fd` onto `bytes` until `enough` says so; false when the
// other side ends first, or says far more than any greeting.
bool readUntil(int fd, QByteArray& bytes, const std::function<bool(const QByteArray&)>& enough)
{
    char buffer[4096];
    while (!enough(bytes)) {
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received <= 0 || bytes.size() > 256 * 1024)
            return false;
        bytes.append(buffer, received);
    }
    return true;
}

// What the relays share: a listener on 127.0.0.1 and, for each client, a
// thread of its own that opens the way to a server and then passes the
// bytes both ways. Everything ends with the object.
class TcpRelay {
public:
    // The server's socket for the client of connection `number` (from 0),
    // or -1 to drop it; may talk with the client first.
    using Open = std::function<int(int client, int number)>;
    // How many of `received` bytes from the client to pass on, and
    // whether to cut the connection after them; unset: all, never.
    using Allowance = std::function<qint64(qint64 received, bool* cutNow)>;

    TcpRelay(Open open, Allowance allowance)
        : open_(std::move(open))
        , allowance_(std::move(allowance))
    {
    }
    ~TcpRelay();

    bool listen(QString* whyNot);
    int port() const { return port_; }
    // Keeps `fd` to be woken and closed when the relay ends; false, with
    // `fd` closed, when it is ending already.
    bool track(int fd);

private:
    void acceptLoop();
    void serve(int client, int number);
    void pass(int client, int server);

    const Open open_;
    const Allowance allowance_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<int> sockets_;
    std::vector<std::thread> clients_; // only the acceptor adds to it
    std::thread acceptor_;
};

bool TcpRelay::listen(QString* whyNot)
{
    listener_ = boundLoopbackSocket(&port_);
    if (listener_ < 0 || ::listen(listener_, 16) != 0) {
        setReason(
            whyNot, QStringLiteral("cannot listen on 127.0.0.1: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    acceptor_ = std::thread(&TcpRelay::acceptLoop, this);
    return true;
}

TcpRelay::~TcpRelay()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes the threads blocked in accept, recv and send; the sockets
        // close once no thread can use them any more.
        if (listener_ >= 0)
            ::shutdown(listener_, SHUT_RDWR);
        for (int fd : sockets_)
            ::shutdown(fd, SHUT_RDWR);
    }
    if (acceptor_.joinable())
        acceptor_.join();
    for (std::thread& client : clients_)
        client.join();
    for (int fd : sockets_)
        ::close(fd);
    if (listener_ >= 0)
        ::close(listener_);
}

bool TcpRelay::track(int fd)
{
    std::lock_guard lock(mutex_);
    if (stopping_) {
        ::close(fd);
        return false;
    }
    sockets_.push_back(fd);
    return true;
}

void TcpRelay::acceptLoop()
{
    for (int number = 0;; ++number) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // the listener was shut down
        }
        if (track(client))
            clients_.emplace_back(&TcpRelay::serve, this, client, number);
    }
}

void TcpRelay::serve(int client, int number)
{
    const int server = open_(client, number);
    if (server < 0 || !track(server)) {
        ::shutdown(client, SHUT_RDWR);
        return;
    }
    pass(client, server);
}

// Both ways at once, each side's end of data passed on while the other
// way stays open.
void TcpRelay::pass(int client, int server)
{
    bool fromClient = true, fromServer = true;
    char buffer[16384];
    while (fromClient || fromServer) {
        pollfd ends[2] = {{fromClient ? client : -1, POLLIN, 0}, {fromServer ? server : -1, POLLIN, 0}};
        if (::poll(ends, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int side = 0; side < 2; ++side) {
            if (ends[side].revents == 0)
                continue;
            const bool towardsServer = side == 0;
            const int from = towardsServer ? client : server, to = towardsServer ? server : client;
            const ssize_t received = ::recv(from, buffer, sizeof buffer, 0);
            if (received <= 0) {
                ::shutdown(to, SHUT_WR);
                (towardsServer ? fromClient : fromServer) = false;
                continue;
            }
            bool cutNow = false;
            const qint64 allowed = towardsServer && allowance_ ? allowance_(received, &cutNow) : received;
            if (!sendAll(to, buffer, allowed) || cutNow) {
                ::shutdown(client, SHUT_RDWR);
                ::shutdown(server, SHUT_RDWR);
                return;
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------

struct CuttingProxy::State {
    qint64 cutAfter = 0;
    std::mutex mutex;
    qint64 passed = 0; // client to server, until the cut
    bool cut = false;
    TcpRelay relay; // last: its threads use the above until they end

    State(int targetPort, qint64 cutAfterBytes)
        : cutAfter(cutAfterBytes)
        , relay([targetPort](int, int) { return connectToLoopback(targetPort); },
              [this](qint64 received, bool* cutNow) { return allowance(received, cutNow); })
    {
    }
    // How many of `received` bytes to pass on before cutting, and whether to cut.
    qint64 allowance(qint64 received, bool* cutNow);
};

qint64 CuttingProxy::State::allowance(qint64 received, bool* cutNow)
{
    std::lock_guard lock(mutex);
    *cutNow = false;
    if (cut)
        return received;
    const qint64 allowed = std::min(received, cutAfter - passed);
    passed += allowed;
    if (passed >= cutAfter)
        cut = *cutNow = true;
    return allowed;
}

std::unique_ptr<CuttingProxy> CuttingProxy::start(int targetPort, qint64 cutAfterBytes, QString* whyNot)
{
    auto state = std::make_unique<State>(targetPort, cutAfterBytes);
    if (!state->relay.listen(whyNot))
        return nullptr;
    return std::unique_ptr<CuttingProxy>(new CuttingProxy(std::move(state)));
}

CuttingProxy::CuttingProxy(std::unique_ptr<State> state)
    : state_(std::move(state))
{
}

CuttingProxy::~CuttingProxy() = default;

int CuttingProxy::port() const
{
    return state_->relay.port();
}

bool CuttingProxy::hasCut() const
{
    std::lock_guard lock(state_->mutex);
    return state_->cut;
}

// ---------------------------------------------------------------------------

namespace {

quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (qsizetype i = at; i < at + 4; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

// The end of the first line of `bytes`, after its line feed; 0 when it has none yet.
qsizetype afterFirstLine(const QByteArray& bytes)
{
    const qsizetype feed = bytes.indexOf('\n');
    return feed < 0 ? 0 : feed + 1;
}

// An SSH client's greeting, `bytes`: its version line, then its first
// packet, still in clear, which is its key exchange message (RFC 4253,
// 4.2 and 7.1). Complete once that packet is whole.
bool wholeSshGreeting(const QByteArray& bytes)
{
    const qsizetype packet = afterFirstLine(bytes);
    return packet > 0 && bytes.size() >= packet + 4
        && bytes.size() >= packet + 4 + qsizetype(bigEndian32(bytes, packet));
}

// The host key algorithms of a whole greeting's key exchange message:
// after the packet's length, its padding length, the message number and a
// cookie of 16 bytes, the key exchange methods, then these.
QStringList hostKeyAlgorithms(const QByteArray& greeting)
{
    qsizetype at = afterFirstLine(greeting) + 4 + 1 + 1 + 16;
    for (int list = 0; list < 2; ++list) {
        if (greeting.size() < at + 4)
            return {};
        const qsizetype size = bigEndian32(greeting, at);
        if (greeting.size() < at + 4 + size)
            return {};
        if (list == 1)
            return QString::fromLatin1(greeting.mid(at + 4, size)).split(u',');
        at += 4 + size;
    }
    return {};
}

} // namespace

struct ImpostorRelay::State {
    int realPort = 0, impostorPort = 0;
    Choice honest;
    QByteArray serverVersion; // SSH: the servers' version line, which the relay says first
    std::atomic<int> toImpostor = 0;
    std::unique_ptr<TcpRelay> relay; // last: its threads use the above until they end

    int open(int client, int number);
    int connectChosen(const Client& client);
};

int ImpostorRelay::State::connectChosen(const Client& client)
{
    const bool real = honest(client);
    if (!real)
        ++toImpostor;
    return connectToLoopback(real ? realPort : impostorPort);
}

int ImpostorRelay::State::open(int client, int number)
{
    if (serverVersion.isEmpty())
        return connectChosen({number, {}, {}});
    // Both servers are the same sshd: the one chosen later will have said
    // this very line, which the key exchange covers.
    QByteArray greeting;
    if (!sendAll(client, serverVersion) || !readUntil(client, greeting, wholeSshGreeting))
        return -1;
    const qsizetype versionEnd = afterFirstLine(greeting);
    const int server = connectChosen(
        {number, QString::fromLatin1(greeting.left(versionEnd)).trimmed(), hostKeyAlgorithms(greeting)});
    QByteArray said;
    if (server < 0 || !readUntil(server, said, afterFirstLine) || !sendAll(server, greeting)
        || !sendAll(client, said.mid(afterFirstLine(said)))) {
        if (server >= 0)
            ::close(server);
        return -1;
    }
    return server;
}

std::unique_ptr<ImpostorRelay> ImpostorRelay::start(
    int realPort, int impostorPort, Choice honest, bool ssh, QString* whyNot)
{
    auto state = std::make_unique<State>();
    state->realPort = realPort;
    state->impostorPort = impostorPort;
    state->honest = std::move(honest);
    if (ssh) {
        const int probe = connectToLoopback(realPort);
        if (probe < 0 || !readUntil(probe, state->serverVersion, afterFirstLine)) {
            setReason(whyNot, QStringLiteral("no SSH server answers on 127.0.0.1:%1").arg(realPort));
            if (probe >= 0)
                ::close(probe);
            return nullptr;
        }
        ::close(probe);
        state->serverVersion.truncate(afterFirstLine(state->serverVersion));
    }
    State* opened = state.get();
    state->relay = std::make_unique<TcpRelay>(
        [opened](int client, int number) { return opened->open(client, number); }, TcpRelay::Allowance());
    if (!state->relay->listen(whyNot))
        return nullptr;
    return std::unique_ptr<ImpostorRelay>(new ImpostorRelay(std::move(state)));
}

std::unique_ptr<ImpostorRelay> ImpostorRelay::start(int realPort, int impostorPort, Choice honest, QString* whyNot)
{
    return start(realPort, impostorPort, std::move(honest), false, whyNot);
}

std::unique_ptr<ImpostorRelay> ImpostorRelay::startSsh(int realPort, int impostorPort, Choice honest, QString* whyNot)
{
    return start(realPort, impostorPort, std::move(honest), true, whyNot);
}

ImpostorRelay::ImpostorRelay(std::unique_ptr<State> state)
    : state_(std::move(state))
{
}

ImpostorRelay::~ImpostorRelay() = default;

int ImpostorRelay::port() const
{
    return state_->relay->port();
}

int ImpostorRelay::impostorConnections() const
{
    return state_->toImpostor;
}
