/*
 * Sends a publication's requests through the current session and turns rclone's listings into
 * files and folders keyed by relative path. use() has to come before any request, as it supplies
 * the session and the cancel check. An RcloneError leaves here as a publication error, built with
 * the secrets gathered so far, while RcloneCancelled passes through unchanged.
 */
#include "publish/server_calls.h"

#include "publish/publication_errors.h"

#include <QJsonArray>

// A folder counts only when it is listed itself: "css/a.css" alone does not yield "css".
QSet<QString> ServerListing::namesAtTop() const
{
    QSet<QString> names;
    for (auto file = files.keyBegin(); file != files.keyEnd(); ++file)
        if (!file->contains(u'/'))
            names.insert(*file);
    for (const QString& folder : folders)
        if (!folder.contains(u'/'))
            names.insert(folder);
    return names;
}

ServerListing ServerListing::within(const QString& folder) const
{
    // With the slash, "css" takes in "css/img/a.png" as "img/a.png" but neither "css2/a.png" nor
    // the folder "css" itself.
    const QString prefix = folder + u'/';
    ServerListing inside;
    for (auto file = files.begin(); file != files.end(); ++file)
        if (file.key().startsWith(prefix))
            inside.files.insert(file.key().mid(prefix.size()), file.value());
    for (const QString& path : folders)
        if (path.startsWith(prefix))
            inside.folders.insert(path.mid(prefix.size()));
    return inside;
}

QString below(const QString& fs, const QString& folder)
{
    // Right after the colon no slash is added, since it would turn a path relative to the login's
    // folder into an absolute one: ":sftp:" gives ":sftp:www", and ":sftp:www" gives
    // ":sftp:www/css".
    return fs + (fs.endsWith(u':') || fs.endsWith(u'/') ? QString() : QStringLiteral("/")) + folder;
}

void ServerCalls::use(RcloneSession& session, const std::function<bool()>& cancelled)
{
    // Only the address is kept, so the session must outlive the calls made through it. The secrets
    // gathered under an earlier session stay.
    session_ = &session;
    cancelled_ = cancelled;
}

QString ServerCalls::obscured(const QString& password)
{
    // Added before rclone is asked, so that a failure of this very request is already worded with
    // the password known as a secret.
    secrets_.append(password);
    try {
        secrets_.append(session_->obscured(password));
    } catch (const RcloneError& error) {
        throw failure(error);
    }
    return secrets_.last();
}

Error ServerCalls::failure(const RcloneError& error) const
{
    return publicationError(error, host_, port_, secrets_);
}

QJsonObject ServerCalls::call(const char* method, const QJsonObject& parameters)
{
    try {
        return session_->call(QString::fromLatin1(method), parameters, cancelled_);
    } catch (const RcloneError& error) {
        throw failure(error);
    }
}

void ServerCalls::run(const char* method, QJsonObject parameters, const std::function<void(int)>& polled)
{
    try {
        session_->run(QString::fromLatin1(method), std::move(parameters), cancelled_, polled);
    } catch (const RcloneError& error) {
        throw failure(error);
    }
}

namespace {

bool notThere(const RcloneError& error)
{
    return error.status() == 404 || error.message().contains(QLatin1String("directory not found"));
}

} // namespace

std::optional<ServerListing> ServerCalls::list(const QString& fs, bool recurse, const QString& folder)
{
    QJsonObject answer;
    try {
        answer = session_->call(
            QStringLiteral("operations/list"),
            {{"fs", fs}, {"remote", folder}, {"opt", QJsonObject{{"recurse", recurse}, {"noMimeType", true}}}}, cancelled_);
    } catch (const RcloneError& error) {
        if (notThere(error))
            return std::nullopt;
        throw failure(error);
    }
    // The paths in the answer start from fs, not from the folder: for "www" 4 characters are cut,
    // and "www/index.html" becomes "index.html".
    const qsizetype below = folder.isEmpty() ? 0 : folder.size() + 1;
    ServerListing listing;
    for (const QJsonValue& entry : answer.value("list").toArray()) {
        const QJsonObject item = entry.toObject();
        const QString path = item.value("Path").toString().mid(below);
        if (item.value("IsDir").toBool())
            listing.folders.insert(path);
        else
            listing.files.insert(path, {qint64(item.value("Size").toDouble()), item.value("ModTime").toString()});
    }
    return listing;
}

ServerListing ServerCalls::listed(const QString& fs, bool recurse, const QString& folder)
{
    // Only a missing folder becomes an empty listing; other failures still throw.
    return list(fs, recurse, folder).value_or(ServerListing{});
}
