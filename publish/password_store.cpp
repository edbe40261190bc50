/*
 * Answers password lookups from session memory first, then from the keyring, unless the key is
 * already noted as absent or the keyring has failed once. Every keyring answer goes through ask(),
 * which records such a failure. DesktopKeyring makes QtKeychain's asynchronous jobs look like
 * blocking calls. A replacement keyring has to be set before a PasswordStore is constructed,
 * because the constructor binds its reference once.
 */
#include "publish/password_store.h"

#include <QEventLoop>
#include <QUrl>

#include <qt6keychain/keychain.h>

namespace {

const QString service = QStringLiteral("Kelvora");

class DesktopKeyring : public Keyring {
public:
    Answer read(const QString& key, QString& password) override
    {
        QKeychain::ReadPasswordJob job(service);
        const Answer answer = run(job, key);
        // On any other answer the caller's string stays as it was.
        if (answer == Answer::Done)
            password = job.textData();
        return answer;
    }

    Answer write(const QString& key, const QString& password) override
    {
        QKeychain::WritePasswordJob job(service);
        job.setTextData(password);
        return run(job, key);
    }

    Answer remove(const QString& key) override
    {
        QKeychain::DeletePasswordJob job(service);
        return run(job, key);
    }

private:
    // QtKeychain's jobs answer through the event loop; the window's thread
    // waits here for that answer, taking no input meanwhile, so that no
    // click reaches the window while one of its handlers is half done.
    static Answer run(QKeychain::Job& job, const QString& key)
    {
        // Never QtKeychain's "insecure fallback", which would put the password in a plain file.
        job.setInsecureFallback(false);
        // The job lives on the caller's stack, so it must not delete itself once finished.
        job.setAutoDelete(false);
        job.setKey(key);
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        job.start();
        // If the job finished inside start(), quit() came before the loop ran and had no effect;
        // entering exec() then would wait forever.
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        switch (job.error()) {
        case QKeychain::NoError:
            return Answer::Done;
        case QKeychain::EntryNotFound:
            return Answer::Absent;
        // Every other error counts as no keyring at all, which makes the store stop asking.
        default:
            return Answer::Unavailable;
        }
    }
};

Keyring*& replacement()
{
    static Keyring* instance = nullptr;
    return instance;
}

} // namespace

QString passwordKey(const PublicationTarget& target)
{
    PublicationTarget login = target;
    login.folder.clear();
    QString key = publicationAddress(login);
    // The address of a server's root ends with its "/"; the key reads better without.
    if (key.endsWith(u'/') && QUrl(key).path() == u"/")
        key.chop(1);
    return key;
}

Keyring& desktopKeyring()
{
    static DesktopKeyring instance;
    return instance;
}

void useKeyring(Keyring* keyring)
{
    replacement() = keyring;
}

// The store keeps a reference, so a replacement keyring must outlive it.
PasswordStore::PasswordStore() : keyring_(replacement() ? *replacement() : desktopKeyring()) {}

Keyring::Answer PasswordStore::ask(Keyring::Answer answer)
{
    if (answer == Keyring::Answer::Unavailable)
        available_ = false;
    return answer;
}

std::optional<QString> PasswordStore::find(const QString& key)
{
    // Session passwords come before the availability check, so they are still found after the
    // keyring has failed.
    if (const auto known = session_.constFind(key); known != session_.cend())
        return *known;
    if (!available_ || absent_.contains(key))
        return std::nullopt;
    QString password;
    switch (ask(keyring_.read(key, password))) {
    case Keyring::Answer::Done:
        session_.insert(key, password);
        return password;
    case Keyring::Answer::Absent:
        absent_.insert(key);
        break;
    case Keyring::Answer::Unavailable:
        break;
    }
    return std::nullopt;
}

void PasswordStore::publishedWith(const QString& key, const QString& password, bool remember)
{
    // Stored before any keyring call, so the password serves this session even if the write fails.
    session_.insert(key, password);
    if (!available_)
        return;
    if (remember) {
        if (ask(keyring_.write(key, password)) == Keyring::Answer::Done)
            absent_.remove(key);
    } else if (ask(keyring_.remove(key)) != Keyring::Answer::Unavailable) {
        // Done and Absent both mean the keyring now holds nothing under this key.
        absent_.insert(key);
    }
}
