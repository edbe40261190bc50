#include "publish/rclone_process.h"
#include "publish/rclone_channel.h"
#include "publish/random_bytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>

#include <fcntl.h>
#include <future>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long an rclone nobody uses waits for the next publication.
constexpr std::chrono::minutes idleLimit{5};

std::atomic<quint16> nextPort = 0; // see listenNextOn()

// A port of the loopback interface that nothing listens on now, for
// rclone to take.
quint16 freeLoopbackPort()
{
    if (const quint16 port = nextPort.exchange(0))
        return port;
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

QByteArray randomToken()
{
    return randomBytes(24).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The user's environment without any RCLONE_ setting of theirs, and with
// the SSH agent at `agentSocket` rather than whichever the environment
// names: the publication says which.
QStringList userEnvironment(const QString& agentSocket)
{
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment.removeIf([](const QString& entry) {
        return entry.startsWith(QLatin1String("RCLONE_")) || entry.startsWith(QLatin1String("SSH_AUTH_SOCK="));
    });
    if (!agentSocket.isEmpty())
        environment.append("SSH_AUTH_SOCK=" + agentSocket);
    environment.sort();
    return environment;
}

std::vector<QByteArray> encoded(const QStringList& strings)
{
    std::vector<QByteArray> bytes;
    for (const QString& string : strings)
        bytes.push_back(QFile::encodeName(string));
    return bytes;
}

std::vector<char*> pointers(std::vector<QByteArray>& strings)
{
    std::vector<char*> list;
    for (QByteArray& string : strings)
        list.push_back(string.data());
    list.push_back(nullptr);
    return list;
}

// Starts `arguments` with `environment`, its output to /dev/null, to be
// killed by the kernel when the calling thread ends. Only what is safe
// between fork and exec in a program with threads runs in the child.
pid_t spawn(std::vector<QByteArray>& arguments, std::vector<QByteArray>& environment)
{
    std::vector<char*> argv = pointers(arguments), envp = pointers(environment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    // rclone holds the passwords too, and its exec makes it dumpable again.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    close_range(3, ~0U, 0); // nothing of Kelvora's open files
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// The rclone the last publication was given.
struct LastGiven {
    std::mutex mutex;
    std::shared_ptr<RcloneProcess> process;
};

LastGiven& lastGiven()
{
    static LastGiven last;
    return last;
}

} // namespace

std::shared_ptr<RcloneProcess> RcloneProcess::kept(const QStringList& options, const QString& agentSocket)
{
    LastGiven& last = lastGiven();
    const std::lock_guard lock(last.mutex);
    if (last.process && last.process->sameStart(options, userEnvironment(agentSocket)) &&
        last.process->holdIfRunning())
        return last.process;
    last.process = std::make_shared<RcloneProcess>(options, agentSocket);
    last.process->hold();
    return last.process;
}

void RcloneProcess::stopKept()
{
    LastGiven& last = lastGiven();
    const std::lock_guard lock(last.mutex);
    last.process.reset();
}

void RcloneProcess::listenNextOn(quint16 port)
{
    nextPort = port;
}

RcloneProcess::RcloneProcess(const QStringList& options, const QString& agentSocket)
    : options_(options), environment_(userEnvironment(agentSocket))
{
    const QString program = rcloneProgram();
    port_ = freeLoopbackPort();
    if (program.isEmpty() || !folder_.isValid() || port_ == 0)
        return; // the first call says so
    const QByteArray user = randomToken(), password = randomToken();
    authorization_ = "Basic " + (user + ':' + password).toBase64();
    const QString folder = folder_.path();
    QStringList environment = environment_;
    environment << "RCLONE_CONFIG=" + folder + "/absent/rclone.conf" << "RCLONE_CACHE_DIR=" + folder + "/cache"
                << "RCLONE_TEMP_DIR=" + folder << "RCLONE_RC_USER=" + QString::fromLatin1(user)
                << "RCLONE_RC_PASS=" + QString::fromLatin1(password);
    // rclone's FTP ignores --ca-cert and takes the system's authorities,
    // which Go reads from these: a certificate given is then the only
    // authority of every protocol.
    if (const qsizetype caCert = options.indexOf(QStringLiteral("--ca-cert"));
        caCert >= 0 && caCert + 1 < options.size()) {
        environment.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("SSL_CERT_")); });
        environment << "SSL_CERT_FILE=" + options[caCert + 1] << "SSL_CERT_DIR=" + folder + "/absent";
    }
    // Connections that fail give up within a quarter of a minute; a
    // transfer that stops moving, within a minute. Nothing rclone says is
    // kept: its messages could name what it was given.
    const QStringList arguments = QStringList{program,
                                              "rcd",
                                              "--rc-addr",
                                              QStringLiteral("127.0.0.1:%1").arg(port_),
                                              "--log-file",
                                              "/dev/null",
                                              "--ask-password=false",
                                              "--contimeout",
                                              "15s",
                                              "--timeout",
                                              "60s",
                                              "--low-level-retries",
                                              "3",
                                              "--retries",
                                              "1"} +
                                  options;
    std::promise<void> spawned;
    std::future<void> done = spawned.get_future();
    keeper_ = std::thread([this, &spawned, arguments = encoded(arguments), environment = encoded(environment)]() mutable {
        {
            const std::lock_guard lock(mutex_);
            pid_ = spawn(arguments, environment);
            lastUse_ = std::chrono::steady_clock::now();
        }
        spawned.set_value();
        if (pid_ > 0)
            keep();
    });
    done.wait();
}

// Lives as long as rclone does: stops it when told to, or once nobody has
// held it for idleLimit.
void RcloneProcess::keep()
{
    std::unique_lock lock(mutex_);
    while (!stopping_ && !exited_) {
        if (holders_ > 0)
            changed_.wait(lock);
        else if (std::chrono::steady_clock::now() >= lastUse_ + idleLimit)
            break;
        else
            changed_.wait_until(lock, lastUse_ + idleLimit);
    }
    if (!exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        exited_ = true;
    }
}

RcloneProcess::~RcloneProcess()
{
    stop();
    if (keeper_.joinable())
        keeper_.join();
}

bool RcloneProcess::sameStart(const QStringList& options, const QStringList& environment) const
{
    return options_ == options && environment_ == environment;
}

bool RcloneProcess::alive()
{
    if (pid_ > 0 && !exited_ && !stopping_ && waitpid(pid_, nullptr, WNOHANG) == pid_)
        exited_ = true;
    return pid_ > 0 && !exited_ && !stopping_;
}

bool RcloneProcess::running()
{
    const std::lock_guard lock(mutex_);
    return alive();
}

void RcloneProcess::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

bool RcloneProcess::listens()
{
    const ino_t socket = loopbackListener(port_);
    // With mutex_ held rclone is not reaped: pid_ names it, or a zombie
    // that holds nothing, never a process started since.
    const std::lock_guard lock(mutex_);
    if (socket == 0 || (listener_ != 0 && socket != listener_) || !alive() || !holdsSocket(pid_, socket, listenerFd_))
        return false;
    listener_ = socket;
    return true;
}

bool RcloneProcess::holdIfRunning()
{
    const std::lock_guard lock(mutex_);
    if (!alive())
        return false;
    ++holders_;
    return true;
}

void RcloneProcess::hold()
{
    const std::lock_guard lock(mutex_);
    ++holders_;
}

void RcloneProcess::release()
{
    {
        const std::lock_guard lock(mutex_);
        --holders_;
        lastUse_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
}

QString RcloneProcess::obscured(const QString& password)
{
    const std::lock_guard lock(mutex_);
    return obscured_.value(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256));
}

void RcloneProcess::setObscured(const QString& password, const QString& obscured)
{
    const std::lock_guard lock(mutex_);
    obscured_.insert(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256), obscured);
}

QString rcloneProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("rclone"));
}
