// Nothing goes to rclone's control port before the socket listening there
// is known to be the rclone Kelvora started: another user can read that
// port and listen on it first.
#include "publish/rclone_channel.h"
#include "publish/rclone_process.h"
#include "publish/rclone_session.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Listens on port argv[1] of the loopback interface (a free one for 0),
// prints it, then writes out whatever it is sent, answering the first bytes
// of each connection as an rclone that refuses would; once its input ends,
// it takes what is still waiting and exits.
const char* const thiefScript = R"(
import select, socket, sys
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", int(sys.argv[1])))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
peers, ending = [], False
while True:
    sources = [listener] + peers + ([] if ending else [sys.stdin])
    ready = select.select(sources, [], [], 0 if ending else None)[0]
    if ending and not ready:
        break
    for source in ready:
        if source is sys.stdin:
            ending = True
        elif source is listener:
            peers.append(listener.accept()[0])
        else:
            got = source.recv(65536)
            sys.stdout.buffer.write(got)
            sys.stdout.flush()
            if got:
                source.sendall(b'HTTP/1.0 500 Error\r\n\r\n{"error":"message du voleur"}')
            peers.remove(source)
            source.close()
)";

// An rclone that listens where it is told (as rclone does, with the port
// free again for another listener once it closes), answers one call with
// success, then stops listening but goes on running.
const char* const deafRcloneScript = R"(
import socket, sys, time
port = int(sys.argv[sys.argv.index("--rc-addr") + 1].rsplit(":", 1)[1])
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(16)
while True:
    peer = listener.accept()[0]
    request = b""
    while b"\r\n\r\n" not in request:
        got = peer.recv(65536)
        if not got:
            break
        request += got
    if request:
        head, _, body = request.partition(b"\r\n\r\n")
        length = int(head.lower().split(b"content-length:")[1].split(b"\r\n")[0])
        while len(body) < length:
            body += peer.recv(65536)
        listener.close()
        peer.sendall(b"HTTP/1.0 200 OK\r\n\r\n{}")
        peer.close()
        break
    peer.close()
time.sleep(600)
)";

// The system's own Python, which another user can run, not one in the home
// folder of this one.
QString systemPython()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {"/usr/bin", "/usr/local/bin"});
}

// Why this machine cannot start a listener as another user; empty when it can.
std::string thiefMissing()
{
    if (geteuid() != 0)
        return "starting a listener as another user (setpriv) needs root";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() || systemPython().isEmpty())
        return "setpriv and the system's python3 are needed";
    return {};
}

// Starts thiefScript as nobody on `port`; the port it listens on, 0 when it
// could not.
quint16 startThief(QProcess& thief, quint16 port)
{
    thief.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", systemPython(), "-c", thiefScript,
                 QString::number(port)});
    if (!thief.waitForStarted())
        return 0;
    // The port's line may come in more than one piece.
    while (!thief.canReadLine())
        if (!thief.waitForReadyRead(10000))
            return 0;
    return thief.readLine().trimmed().toUShort();
}

// All the thief was sent, once it has taken what was still waiting.
QByteArray thiefGot(QProcess& thief)
{
    thief.closeWriteChannel();
    thief.waitForFinished(10000);
    return thief.readAllStandardOutput();
}

// Obscuring `password` fails without reaching rclone, as when another
// program listens on its port.
void expectPortTaken(RcloneSession& session, const QString& password)
{
    try {
        session.obscured(password);
        ADD_FAILURE() << "the password was obscured by what listens on rclone's port";
    } catch (const RcloneError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("le port de contrôle de rclone est occupé par un autre programme"));
        EXPECT_EQ(error.status(), 0);
    }
}

const QString password = QStringLiteral("mot-de-passe-du-serveur");

} // namespace

TEST(RcloneChannel, FindsOnlyTheSocketListeningOnTheLoopbackAddress)
{
    struct Case {
        const char* name;
        QHostAddress address;
        bool closedAfterAccepting; // with that connection still open on its port
        bool found;
    };
    const Case cases[] = {
        {"listening on 127.0.0.1", QHostAddress(QHostAddress::LocalHost), false, true},
        {"listening on every address", QHostAddress(QHostAddress::AnyIPv4), false, false},
        {"no longer listening", QHostAddress(QHostAddress::LocalHost), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(c.address, 0));
        const quint16 port = server.serverPort();
        QTcpSocket client;
        if (c.closedAfterAccepting) {
            client.connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(client.waitForConnected(5000));
            ASSERT_TRUE(server.waitForNewConnection(5000));
            ASSERT_NE(server.nextPendingConnection(), nullptr);
            server.close();
        }
        const ino_t listener = loopbackListener(port);
        EXPECT_EQ(listener != 0, c.found);
        if (int fd = -1; listener != 0) {
            EXPECT_TRUE(holdsSocket(getpid(), listener, fd));
        }
    }
}

TEST(RcloneChannel, TellsWhetherAProcessHoldsASocket)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const ino_t listener = loopbackListener(server.serverPort());
    ASSERT_NE(listener, 0u);
    const int number = int(server.socketDescriptor());
    for (int hint : {-1, STDERR_FILENO, number}) {
        SCOPED_TRACE(hint);
        int fd = hint;
        EXPECT_TRUE(holdsSocket(getpid(), listener, fd));
        EXPECT_EQ(fd, number);
    }
    QProcess other; // Qt's sockets are not inherited
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());
    int fd = number;
    EXPECT_FALSE(holdsSocket(pid_t(other.processId()), listener, fd)) << "held by this process only";
    other.kill();
    other.waitForFinished();
    server.close();
    fd = number;
    EXPECT_FALSE(holdsSocket(getpid(), listener, fd)) << "a socket closed since";
}

TEST(RcloneChannel, AnotherUserListeningOnRclonesPortFirstIsSentNothing)
{
    if (rcloneProgram().isEmpty())
        GTEST_SKIP() << "rclone is not installed";
    if (const std::string why = thiefMissing(); !why.empty())
        GTEST_SKIP() << why;
    QProcess thief;
    const quint16 port = startThief(thief, 0);
    ASSERT_NE(port, 0) << thief.readAllStandardError().toStdString();
    RcloneProcess::stopKept();
    RcloneProcess::listenNextOn(port);
    {
        RcloneSession session;
        expectPortTaken(session, password);
    }
    const QByteArray got = thiefGot(thief);
    EXPECT_TRUE(got.isEmpty()) << "the listener was sent:\n" << got.toStdString();
}

TEST(RcloneChannel, AnotherUserListeningOnceRcloneNoLongerDoesIsSentNothing)
{
    if (const std::string why = thiefMissing(); !why.empty())
        GTEST_SKIP() << why;
    QTemporaryDir folder;
    writeBytes(folder.filePath("rclone"), "#!" + QFile::encodeName(systemPython()) + '\n' + deafRcloneScript);
    ASSERT_TRUE(QFile::setPermissions(folder.filePath("rclone"), QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path);
    RcloneProcess::stopKept();
    RcloneSession session;
    const std::shared_ptr<RcloneProcess> deaf = RcloneProcess::kept({}); // the session's, while PATH is the same
    deaf->release();
    qputenv("PATH", path);
    session.call("rc/noop", {});
    QProcess thief;
    const quint16 port = startThief(thief, deaf->port());
    ASSERT_NE(port, 0) << thief.readAllStandardError().toStdString();
    expectPortTaken(session, password);
    const QByteArray got = thiefGot(thief);
    EXPECT_TRUE(got.isEmpty()) << "the listener was sent:\n" << got.toStdString();
}
