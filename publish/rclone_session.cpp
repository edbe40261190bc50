#include "publish/rclone_session.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

namespace {

constexpr int pollMs = 20;
constexpr int startMs = 10000;

// A port of the loopback interface that nothing listens on now, for
// rclone to take.
quint16 freeLoopbackPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

QByteArray randomToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The environment rclone runs in: the user's, without any RCLONE_ setting
// of theirs, and with an empty configuration of its own.
QProcessEnvironment rcloneEnvironment(const QString& folder, const QByteArray& user, const QByteArray& password)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys())
        if (name.startsWith(QLatin1String("RCLONE_")))
            environment.remove(name);
    environment.insert("RCLONE_CONFIG", folder + "/absent/rclone.conf");
    environment.insert("RCLONE_CACHE_DIR", folder + "/cache");
    environment.insert("RCLONE_TEMP_DIR", folder);
    environment.insert("RCLONE_RC_USER", QString::fromLatin1(user));
    environment.insert("RCLONE_RC_PASS", QString::fromLatin1(password));
    return environment;
}

// Sends one request and reads the whole answer; HTTP/1.0, so that the
// answer ends when rclone closes the connection.
QByteArray exchange(QTcpSocket& socket, const QByteArray& request, const std::function<bool()>& cancelled)
{
    socket.write(request);
    QByteArray answer;
    for (;;) {
        if (cancelled && cancelled())
            throw RcloneCancelled{};
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(pollMs);
        else if (!socket.waitForReadyRead(pollMs) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

} // namespace

RcloneError::RcloneError(const QString& message, int status)
    : std::runtime_error(message.toStdString()), message_(message), status_(status)
{
}

QString rcloneProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("rclone"));
}

RcloneSession::RcloneSession(const QStringList& options)
{
    const QString program = rcloneProgram();
    port_ = freeLoopbackPort();
    if (program.isEmpty() || !folder_.isValid() || port_ == 0)
        return; // the first call says so
    const QByteArray user = randomToken(), password = randomToken();
    authorization_ = "Basic " + (user + ':' + password).toBase64();
    process_.setProcessEnvironment(rcloneEnvironment(folder_.path(), user, password));
    // Nothing rclone says is kept: its messages could name what it was given.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // Connections that fail give up within a quarter of a minute; a
    // transfer that stops moving, within a minute.
    process_.start(program, QStringList{"rcd", "--rc-addr", QStringLiteral("127.0.0.1:%1").arg(port_),
                                        "--log-file", QProcess::nullDevice(), "--ask-password=false",
                                        "--contimeout", "15s", "--timeout", "60s", "--low-level-retries", "3",
                                        "--retries", "1"} +
                                options);
}

void RcloneSession::waitReady(const std::function<bool()>& cancelled)
{
    if (ready_)
        return;
    if (authorization_.isEmpty())
        throw RcloneError(QStringLiteral("rclone est introuvable"), 0);
    const QDeadlineTimer deadline(startMs);
    while (!ready_ && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        if (cancelled && cancelled()) {
            stop();
            throw RcloneCancelled{};
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        ready_ = probe.waitForConnected(pollMs);
        if (!ready_)
            QThread::msleep(5);
    }
    if (!ready_) {
        stop();
        throw RcloneError(QStringLiteral("rclone n'a pas démarré"), 0);
    }
}

RcloneSession::~RcloneSession()
{
    stop();
}

void RcloneSession::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(startMs);
}

QJsonObject RcloneSession::call(const QString& method, const QJsonObject& parameters,
                                const std::function<bool()>& cancelled)
{
    waitReady(cancelled);
    if (process_.state() == QProcess::NotRunning)
        throw RcloneError(QStringLiteral("rclone s'est arrêté"), 0);
    const QByteArray body = QJsonDocument(parameters).toJson(QJsonDocument::Compact);
    const QByteArray request = "POST /" + method.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: " +
                               authorization_ + "\r\nContent-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    if (!socket.waitForConnected(startMs))
        throw RcloneError(QStringLiteral("rclone ne répond pas"), 0);
    QByteArray answer;
    try {
        answer = exchange(socket, request, cancelled);
    } catch (const RcloneCancelled&) {
        // What rclone is doing is abandoned with it.
        stop();
        throw;
    }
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
    return call(QStringLiteral("core/obscure"), {{"clear", password}}).value("obscured").toString();
}

QJsonObject RcloneSession::run(const QString& method, QJsonObject parameters, const std::function<bool()>& cancelled,
                               const std::function<void(int transferred)>& polled)
{
    const QString group = QStringLiteral("kelvora-%1").arg(++jobs_);
    parameters.insert("_async", true);
    parameters.insert("_group", group);
    const double id = call(method, parameters, cancelled).value("jobid").toDouble();
    for (;;) {
        QThread::msleep(pollMs);
        const QJsonObject status = call(QStringLiteral("job/status"), {{"jobid", id}}, cancelled);
        if (polled)
            polled(call(QStringLiteral("core/stats"), {{"group", group}}, cancelled).value("transfers").toInt());
        if (status.value("finished").toBool()) {
            if (!status.value("success").toBool())
                throw RcloneError(status.value("error").toString(), 500);
            return status.value("output").toObject();
        }
    }
}
