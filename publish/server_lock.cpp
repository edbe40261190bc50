/*
 * Marks a server folder as in use with a uniquely named file, then judges the other lock files
 * found in a listing. take() writes the file, check() needs a listing made after that, keepAlive()
 * swaps the file for a newer one, and release() deletes it. They share name_: empty means no lock
 * is held.
 */
#include "publish/server_lock.h"

#include "text/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace {

QString userName()
{
    // A user id without a passwd entry has no name to show, so its number is used instead.
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

// Who holds the lock, for whoever finds it on the server.
QByteArray holder()
{
    return QJsonDocument(QJsonObject{{"program", "Kelvora"},
                                     {"host", QSysInfo::machineHostName()},
                                     {"user", userName()},
                                     {"pid", qint64(::getpid())},
                                     {"since", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

bool isHexId(QStringView text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

} // namespace

void ServerLock::take(const QString& fs, const QString& prefix)
{
    fs_ = fs;
    prefix_ = prefix;
    write();
}

// A new name each time: one no file had, so that no link planted there in
// advance can take the write elsewhere.
void ServerLock::write()
{
    const QString name = prefix_ + u'.' + QUuid::createUuid().toString(QUuid::Id128);
    replaceFile(QDir(scratch_).filePath(name), holder());
    calls_.call("operations/copyfile",
                {{"srcFs", scratch_}, {"srcRemote", name}, {"dstFs", fs_}, {"dstRemote", name}});
    // Set once the copy has returned: if it throws, name_ and written_ still describe the previous
    // lock.
    name_ = name;
    written_ = std::chrono::steady_clock::now();
}

bool ServerLock::isLockName(const QString& name) const
{
    // Accepts only the lower-case, dashless form that QUuid::Id128 writes, so that other files
    // sharing the prefix are passed over.
    return name.startsWith(prefix_ + u'.') && isHexId(QStringView(name).mid(prefix_.size() + 1));
}

void ServerLock::check(const ServerListing& folder, const QString& address, const QStringList& left)
{
    address_ = address;
    // The server's own clock, by the time it gives the lock just written,
    // against which the others are old or not.
    const auto own = folder.files.constFind(name_);
    if (own == folder.files.constEnd()) {
        // A lock the server does not show keeps no one out.
        release();
        throw Error(
            QStringLiteral("Le serveur %1 ne montre pas les fichiers cachés: publication arrêtée.").arg(calls_.host()));
    }
    const QDateTime now = QDateTime::fromString(own->time, Qt::ISODateWithMs);
    bool another = false;
    for (auto file = folder.files.begin(); file != folder.files.end() && !another; ++file) {
        if (file.key() == name_ || !isLockName(file.key()))
            continue;
        if (left.contains(file.key())) {
            calls_.call("operations/deletefile", {{"fs", fs_}, {"remote", file.key()}});
            continue;
        }
        const QDateTime renewed = QDateTime::fromString(file->time, Qt::ISODateWithMs);
        // A lock renewed 3601 seconds before ours is stale, one of exactly 3600 is still live. A
        // time that cannot be read also counts as live, so in doubt this publication gives way.
        const bool stale = now.isValid() && renewed.isValid() &&
                           renewed.secsTo(now) > std::chrono::seconds(staleAfter).count();
        another = !stale;
    }
    if (another) {
        release();
        throw Error(QStringLiteral("Une autre publication est en cours vers %1.").arg(address));
    }
}

void ServerLock::keepAlive()
{
    if (!held())
        return;
    // Taken before write() resets written_, because the test at the end needs the age of the old
    // lock.
    const auto since = std::chrono::steady_clock::now() - written_;
    if (since < renewEvery)
        return;
    const QString old = name_;
    write();
    // The new lock is in place before the old one goes, so the folder is not left without one in
    // between.
    calls_.call("operations/deletefile", {{"fs", fs_}, {"remote", old}});
    if (since >= staleAfter) {
        // Others may have taken the old lock for a leftover and started. No listing becomes an
        // empty one, in which check() cannot find our lock, so it throws.
        const std::optional<ServerListing> folder = calls_.list(fs_, false);
        check(folder.value_or(ServerListing{}), address_, {});
    }
}

bool ServerLock::release()
{
    if (!held())
        return true;
    try {
        calls_.call("operations/deletefile", {{"fs", fs_}, {"remote", name_}});
    } catch (const Error&) {
        // name_ is kept, so held() stays true and a later release() tries again.
        return false;
    } catch (const RcloneCancelled&) {
        return false;
    }
    name_.clear();
    return true;
}
