#pragma once

#include <QString>
#include <exception>

// The one error type of the program. Its message is exactly what the user
// reads in the error dialog, so it is built where the failure happens.
class Error : public std::exception {
public:
    explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// "Unable to create file "<path>"": the message of every file that cannot be written.
inline Error unableToCreateFile(const QString& path)
{
    return Error(QStringLiteral("Unable to create file \"%1\"").arg(path));
}

// "Unable to open file "<path>"": the message of every file that cannot be read.
inline Error unableToOpenFile(const QString& path)
{
    return Error(QStringLiteral("Unable to open file \"%1\"").arg(path));
}

// "Stream write error": the message of a write that failed part way (a full disk).
inline Error streamWriteError()
{
    return Error(QStringLiteral("Stream write error"));
}
