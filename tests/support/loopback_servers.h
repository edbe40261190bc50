#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Real servers on 127.0.0.1, for the tests that publish through rclone: an
// OpenSSH server (SFTP), an FTP server with or without explicit TLS, and
// Apache with WebDAV over HTTPS. Each listens on a port that was free, keeps
// its configuration, logs and served folder in a new folder inside the
// `workDir` the test gives, and is gone, with every process it started,
// when the object is destroyed.
//
// start() returns nullptr when the machine cannot run the server (a program
// missing, a namespace refused, the server exiting at once), with the reason
// in `whyNot`, for GTEST_SKIP.
//
// Every server has one user, with the password password(); root() is an
// empty folder, absolute path, that user may write, to publish into.

class LoopbackServer {
public:
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    virtual ~LoopbackServer();

    int port() const { return port_; }
    QString user() const { return user_; }
    QString password() const { return password_; }
    QString root() const { return root_; }
    // Where the server's own log goes, for a test that fails to show.
    QString logPath() const { return folder_ + "/server.log"; }

    // The server may run as a user other than the test's (Apache never runs
    // as root): once the test itself has put files under root(), this makes
    // them the server's, so that it can replace or delete them as its own.
    void handRootToServer() const;

protected:
    explicit LoopbackServer(const QString& folder);
    // Starts `command` (confined to a PID namespace of its own where the
    // machine allows one) and waits until port() accepts connections.
    bool launch(QStringList command, QString* whyNot);
    void stop();

    QString folder_;
    QString root_;
    QString user_;
    QString password_;
    int port_ = 0;
    uint serverUid_ = 0;
    uint serverGid_ = 0;

private:
    QProcess process_;
};

// OpenSSH's sshd with its SFTP subsystem. Where the machine allows a mount
// namespace, sshd runs in one that sees a passwd and a shadow file with a
// user of uid 0 (home in the temporary folder, not root()) and its password:
// both password and key logins work. Elsewhere only the key login does, as
// the test's own user, and passwordLogin() is false.
//
// The server has a host key of each of `hostKeyTypes` (ssh-keygen's -t:
// "ed25519", "ecdsa", "rsa"); the first is the one its key lines name
// unless told another.
class SshServer : public LoopbackServer {
public:
    static std::unique_ptr<SshServer> start(
        const QString& workDir, QString* whyNot, const QStringList& hostKeyTypes = {"ed25519"});

    bool passwordLogin() const { return passwordLogin_; }
    // A private key, without passphrase, that the server accepts for user().
    QString clientKeyPath() const { return folder_ + "/client_ed25519"; }
    // The host's key of `type` as a known_hosts line for "[127.0.0.1]:port",
    // or for another port that leads here (a proxy's).
    QString hostKeyLine(int throughPort = 0, const QString& type = {}) const;
    // "SHA256:..." as ssh-keygen -l prints it.
    QString hostFingerprint(const QString& type = {}) const;

    // Starts again on the same port with new host keys, as a server that
    // was reinstalled would. False, with the reason, when it does not come back.
    bool replaceHostKey(QString* whyNot);

private:
    explicit SshServer(const QString& folder)
        : LoopbackServer(folder)
    {
    }
    bool makeIdentities(QString* whyNot) const;
    bool makeHostKeys(QString* whyNot) const;
    bool writeConfiguration(QString* whyNot);
    QStringList command() const;
    QString hostKeyPath(const QString& type = {}) const
    {
        return folder_ + "/host_" + (type.isEmpty() ? hostKeyTypes_.first() : type);
    }
    QStringList hostKeyFields(const QString& type) const;

    QStringList hostKeyTypes_;
    bool passwordLogin_ = false;
};

// A self-signed certificate for "127.0.0.1" (subjectAltName IP:127.0.0.1).
struct LoopbackCertificate {
    QString path; // the certificate, PEM
    QString keyPath; // its private key, PEM, unencrypted
    QString pem; // the certificate's text
    // SHA-256 of its DER form in uppercase hex pairs with colons, as
    // openssl x509 -fingerprint prints it.
    QString fingerprint;
};

// A server that speaks TLS with its own self-signed certificate.
class TlsLoopbackServer : public LoopbackServer {
public:
    // Empty for a plain FTP server.
    QString certificatePath() const { return certificate_.path; }
    QString certificatePem() const { return certificate_.pem; }
    QString certificateFingerprint() const { return certificate_.fingerprint; }

protected:
    using LoopbackServer::LoopbackServer;
    bool makeCertificate(QString* whyNot);

    LoopbackCertificate certificate_;
};

// vsftpd, in a mount namespace where the system knows user() (uid 0, home
// outside root()), who lands in root() on logging in; passive data
// connections on 127.0.0.1 too, and neither MLSD nor dot files in listings,
// as Debian's vsftpd. With ExplicitTls the client must ask for TLS (AUTH
// TLS) and protect the data connections (PROT P) before it may log in or
// transfer anything. Needs root, for the namespace.
enum class FtpSecurity { Plain, ExplicitTls };

class FtpServer : public TlsLoopbackServer {
public:
    static std::unique_ptr<FtpServer> start(const QString& workDir, FtpSecurity security, QString* whyNot);

private:
    using TlsLoopbackServer::TlsLoopbackServer;
    bool writeConfiguration(bool tls, QString* whyNot);
    QStringList command() const;
};

// Apache httpd with mod_dav_fs over HTTPS, Basic authentication; root() is
// served at url(). As root, Apache's processes run as nobody, who then owns root().
class WebDavServer : public TlsLoopbackServer {
public:
    static std::unique_ptr<WebDavServer> start(const QString& workDir, QString* whyNot);

    // "https://127.0.0.1:PORT/dav/"
    QString url() const;

private:
    using TlsLoopbackServer::TlsLoopbackServer;
    bool writeConfiguration(QString* whyNot);
};

// A TCP relay from 127.0.0.1:port() to 127.0.0.1:targetPort that breaks one
// transfer in the middle: once `cutAfterBytes` bytes in all went from the
// clients to the server, it closes both sides of the connection that carried
// the last of them, after passing exactly that many. It cuts once; the
// connections after pass untouched. It relays on threads of its own, which
// end with the object.
class CuttingProxy {
public:
    static std::unique_ptr<CuttingProxy> start(int targetPort, qint64 cutAfterBytes, QString* whyNot);
    ~CuttingProxy();

    int port() const;
    bool hasCut() const;

    struct State;

private:
    explicit CuttingProxy(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A man in the middle on 127.0.0.1:port(): it sends each connection either
// to the real server or to an impostor, as it chooses from what it knows of
// the client when the connection starts, and relays it untouched from then
// on. It relays on threads of its own, which end with the object.
class ImpostorRelay {
public:
    // What the relay knows of a client when it chooses where to send it.
    struct Client {
        int number = 0; // of its connection, from 0, in the order they came
        // SSH only: the client's version line ("SSH-2.0-…") and the host key
        // algorithms of its first key exchange message, in its order.
        QString sshVersion;
        QStringList hostKeyAlgorithms;
    };
    // True sends the client to the real server.
    using Choice = std::function<bool(const Client&)>;

    // Any protocol: chooses as the connection arrives.
    static std::unique_ptr<ImpostorRelay> start(int realPort, int impostorPort, Choice honest, QString* whyNot);
    // SSH, where both servers are the same sshd: says the servers' version
    // line itself, reads the client's first key exchange message, chooses,
    // and only then connects to the server chosen.
    static std::unique_ptr<ImpostorRelay> startSsh(int realPort, int impostorPort, Choice honest, QString* whyNot);
    ~ImpostorRelay();

    int port() const;
    // How many connections the relay sent to the impostor.
    int impostorConnections() const;

    struct State;

private:
    static std::unique_ptr<ImpostorRelay> start(
        int realPort, int impostorPort, Choice honest, bool ssh, QString* whyNot);
    explicit ImpostorRelay(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
