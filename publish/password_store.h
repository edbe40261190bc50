#pragma once

#include "publish/publication_target.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The name a target's password goes by, in the keyring as in memory: the
// target's address without its folder, "sftp://anne@photos.example.org:22".
// Every folder of one server shares the login's password.
QString passwordKey(const PublicationTarget& target);

// Where a password outlives the program: the desktop's keyring.
class Keyring {
public:
    enum class Answer {
        Done,       // read, written or removed
        Absent,     // nothing kept under that name
        Unavailable // no keyring answered: none on the machine, locked, access refused
    };
    virtual ~Keyring() = default;
    virtual Answer read(const QString& key, QString& password) = 0;
    virtual Answer write(const QString& key, const QString& password) = 0;
    virtual Answer remove(const QString& key) = 0;
};

// The desktop's keyring (Secret Service, KWallet) through QtKeychain, under
// the service "Kelvora". Each call waits for the keyring's answer in a
// local event loop of the calling thread, which must be the window's; the
// user's input waits meanwhile.
Keyring& desktopKeyring();

// The keyring every PasswordStore made from now on uses; null gives back
// the desktop's. Tests put one of their own in its place, so that no test
// reads or writes the user's.
void useKeyring(Keyring* keyring);

// The passwords of this session, and the keyring's. A password the keyring
// cannot keep lives in memory until the program ends, never in a file.
class PasswordStore {
public:
    PasswordStore();

    // The password known for `key`: the one used this session, else the
    // keyring's; none when neither has one.
    std::optional<QString> find(const QString& key);

    // A publication went through with `password`: it is kept for the
    // session, and written into the keyring when `remember` is true, else
    // removed from it, so that unticking "Mémoriser" forgets it there too.
    void publishedWith(const QString& key, const QString& password, bool remember);

    // Test seam: whether the keyring answered so far. Once it did not, it is
    // not asked again until the program starts anew: each attempt may take
    // the time of a D-Bus timeout, or a prompt refused once already.
    bool keyringAvailable() const { return available_; }

private:
    Keyring::Answer ask(Keyring::Answer answer);

    Keyring& keyring_;
    bool available_ = true;
    QHash<QString, QString> session_;
    QSet<QString> absent_; // keys the keyring had nothing for, not asked about again
};
