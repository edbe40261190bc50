/*
 * Talks to rclone over plain HTTP on loopback, with a new connection for each request. A call
 * first waits until rclone is found on its port, checks that again on its own connection, then
 * sends the request and reads the answer as JSON. A long operation is started by one such call and
 * followed by others until its job ends. The process behind a session can outlive it, so what must
 * stay the same between publications is stored there.
 */
#include "publish/rclone_session.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <sys/prctl.h>

namespace {

// In milliseconds: the longest single wait in exchange() before a cancel is looked at, and the
// pause between two looks at a job.
constexpr int pollMs = 20;
constexpr int startMs = 10000;

// Sends one request and reads the whole answer; HTTP/1.0, so that the
// answer ends when rclone closes the connection.
QByteArray exchange(QTcpSocket& socket, const QByteArray& request, const std::function<bool()>& cancelled)
{
    socket.write(request);
    QByteArray answer;
    for (;;) {
        if (cancelled && cancelled())
            throw RcloneCancelled{};
        // A wait that times out returns false just as a closed connection does, so only the
        // socket's state ends the loop; a slow rclone merely costs another turn.
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(pollMs);
        else if (!socket.waitForReadyRead(pollMs) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        answer += socket.readAll();
    }
    // The break skips the read inside the loop, so bytes that came in with the close are taken
    // here.
    return answer + socket.readAll();
}

// Nothing was sent to what listens on rclone's port: rclone would not have
// been proven to be there.
RcloneError portTaken()
{
    return RcloneError(QStringLiteral("le port de contrôle de rclone est occupé par un autre programme"), 0);
}

} // namespace

void makeProcessUndumpable()
{
    prctl(PR_SET_DUMPABLE, 0);
}

RcloneError::RcloneError(const QString& message, int status)
    : std::runtime_error(message.toStdString()), message_(message), status_(status)
{
}

// kept() hands the process over already held; the destructor gives back that one hold, and copying
// is forbidden so that it is given back once.
RcloneSession::RcloneSession(const QStringList& options, const QString& agentSocket)
    : process_(RcloneProcess::kept(options, agentSocket))
{
    makeProcessUndumpable(); // the caller holds a password from now on, if not before
}

RcloneSession::~RcloneSession()
{
    process_->release();
}

QString RcloneSession::folder() const
{
    return process_->folder();
}

void RcloneSession::waitReady(const std::function<bool()>& cancelled)
{
    if (!process_->started())
        throw RcloneError(QStringLiteral("rclone est introuvable"), 0);
    if (process_->ready())
        return;
    const QDeadlineTimer deadline(startMs);
    // A connection is tried before rclone's end is looked at: another
    // program listening on its port ends rclone, and is what to tell.
    for (;;) {
        if (cancelled && cancelled()) {
            process_->stop();
            throw RcloneCancelled{};
        }
        // Each try has a socket of its own, closed as the turn ends. Nothing is written on it.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, process_->port());
        if (probe.waitForConnected(pollMs)) {
            if (process_->listens())
                return;
            process_->stop();
            throw portTaken();
        }
        if (deadline.hasExpired() || !process_->running())
            break;
        QThread::msleep(5);
    }
    process_->stop();
    throw RcloneError(QStringLiteral("rclone n'a pas démarré"), 0);
}

QJsonObject RcloneSession::call(const QString& method, const QJsonObject& parameters,
                                const std::function<bool()>& cancelled)
{
    waitReady(cancelled);
    // waitReady() returns at once for an rclone found listening earlier, which may have ended
    // since.
    if (!process_->running())
        throw RcloneError(QStringLiteral("rclone s'est arrêté"), 0);
    // The length sent is counted in bytes of UTF-8, not in characters: {"clear":"é"} has 13
    // characters but a Content-Length of 14.
    const QByteArray body = QJsonDocument(parameters).toJson(QJsonDocument::Compact);
    const QByteArray request = "POST /" + method.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: " +
                               process_->authorization() + "\r\nContent-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, process_->port());
    if (!socket.waitForConnected(startMs))
        throw RcloneError(QStringLiteral("rclone ne répond pas"), 0);
    if (!process_->listens()) {
        process_->stop(); // the next publication starts one on another port
        throw portTaken();
    }
    QByteArray answer;
    try {
        answer = exchange(socket, request, cancelled);
    } catch (const RcloneCancelled&) {
        // What rclone is doing is abandoned with it.
        process_->stop();
        throw;
    }
    // "HTTP/1.0 200 OK" splits into a second word of 200. An answer cut before its first line ends
    // gives status 0 and an empty object, and so fails below with the general message.
    const qsizetype split = answer.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    const int status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    const QJsonObject json = split < 0 ? QJsonObject() : QJsonDocument::fromJson(answer.mid(split + 4)).object();
    if (status != 200) {
        const QString message = json.value("error").toString();
        throw RcloneError(message.isEmpty() ? QStringLiteral("rclone ne répond pas") : message, status);
    }
    return json;
}

QString RcloneSession::obscured(const QString& password)
{
    QString obscured = process_->obscured(password);
    if (obscured.isEmpty()) {
        // Asked without a cancel check, so a cancel made meanwhile is seen by the next call that
        // has one.
        obscured = call(QStringLiteral("core/obscure"), {{"clear", password}}).value("obscured").toString();
        process_->setObscured(password, obscured);
    }
    return obscured;
}

QJsonObject RcloneSession::run(const QString& method, QJsonObject parameters, const std::function<bool()>& cancelled,
                               const std::function<void(int transferred)>& polled)
{
    // Shared by all sessions, because one rclone can serve several in turn: a group name used
    // twice would mix the transfers of two jobs in one count.
    static std::atomic<int> jobs = 0;
    const QString group = QStringLiteral("kelvora-%1").arg(++jobs);
    parameters.insert("_async", true);
    parameters.insert("_group", group);
    const double id = call(method, parameters, cancelled).value("jobid").toDouble();
    for (;;) {
        QThread::msleep(pollMs);
        // The status is asked before the count, so that in the turn that finds the job finished,
        // polled still gets a count taken after its end.
        const QJsonObject status = call(QStringLiteral("job/status"), {{"jobid", id}}, cancelled);
        if (polled)
            polled(call(QStringLiteral("core/stats"), {{"group", group}}, cancelled).value("transfers").toInt());
        if (status.value("finished").toBool()) {
            // The request for the status succeeds even when the job failed, so the job's error is
            // given 500 here in place of an HTTP status of its own.
            if (!status.value("success").toBool())
                throw RcloneError(status.value("error").toString(), 500);
            return status.value("output").toObject();
        }
    }
}
