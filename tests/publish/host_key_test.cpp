#include "publish/host_key.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const HostKey ed25519{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIKyMqQK7Hibasl5FSZWcwZC2J4emko3EeXtErOY/Wvi6"};
const HostKey ecdsa{"ecdsa-sha2-nistp256", "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBFakeKeyForTests"};
const HostKey other{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIOtherKeyOfAnotherServerEntirelyXXXXXXXXXXX"};

// The names under which ssh with its default settings looks a server up.
QStringList plainNames(const QString& host, int port)
{
    return knownHostNames(host, port, {}, {}).names;
}

QByteArray line(const QString& names, const HostKey& key)
{
    return (names + u' ' + key.type + u' ' + key.key + u'\n').toUtf8();
}

} // namespace

// known_hosts as ssh writes and reads it: names in clear, with a port, with
// wildcards and negations, hashed from the lower-case name; revoked keys;
// the address beside the name where ssh checks it.
TEST(HostKeys, AreCheckedAsSshChecksThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("known_hosts");
    // One hashed entry, written as ssh does, for a server on another port.
    recordHostKey(ed25519, path, knownHostNames("photos.example.org", 2222, "hashknownhosts yes", {}));
    const QByteArray hashed = readBytes(path);
    ASSERT_TRUE(hashed.startsWith("|1|"));
    ASSERT_FALSE(hashed.contains("photos.example.org"));

    writeBytes(path, hashed + "# a comment\n" + line("photos.example.org", other) +
                         line("*.example.net,!bad.example.net", ecdsa) + line("@revoked revoked.example.com", ed25519) +
                         line("@revoked revoked-too.example.com", ecdsa) + line("revoked-too.example.com", ecdsa) +
                         line("192.0.2.7", ecdsa) + line("named.example.com", other) +
                         "plain.example.com " + ed25519.type.toUtf8() + " " + ed25519.key.toUtf8());
    const QStringList byAddress{"by-address.example.com", "192.0.2.7"};
    const QStringList nameFirst{"named.example.com", "192.0.2.7"};
    const struct {
        QStringList names;
        QList<HostKey> keys;
        HostKeyStatus status;
    } cases[] = {
        {plainNames("photos.example.org", 2222), {ecdsa, ed25519}, HostKeyStatus::Known}, // hashed, one of its keys
        {plainNames("photos.example.org", 2222), {other}, HostKeyStatus::Changed},        // hashed, another key
        {plainNames("photos.example.org", 22), {ed25519}, HostKeyStatus::Changed},        // another port, another entry
        {plainNames("PHOTOS.Example.org", 2222), {ed25519}, HostKeyStatus::Known},        // hashed from lower case
        {plainNames("PHOTOS.Example.org", 2222), {other}, HostKeyStatus::Changed},
        {plainNames("WWW.example.net", 22), {ecdsa}, HostKeyStatus::Known},               // wildcard
        {plainNames("bad.example.net", 22), {ecdsa}, HostKeyStatus::Unknown},             // negated
        {plainNames("revoked.example.com", 22), {ed25519}, HostKeyStatus::Changed},       // revoked key
        {plainNames("revoked-too.example.com", 22), {ecdsa}, HostKeyStatus::Changed},     // listed, but revoked
        {plainNames("plain.example.com", 22), {ed25519}, HostKeyStatus::Known},           // last line, no line end
        {plainNames("plain.example.com", 2022), {ed25519}, HostKeyStatus::Unknown},       // port 22 only
        {plainNames("new.example.com", 22), {ed25519}, HostKeyStatus::Unknown},
        {byAddress, {ecdsa}, HostKeyStatus::Known},    // the address known, the name not
        {byAddress, {other}, HostKeyStatus::Changed},
        {nameFirst, {ecdsa}, HostKeyStatus::Changed},  // the name decides before the address
        {nameFirst, {other}, HostKeyStatus::Known},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkHostKeys(c.keys, path, c.names), c.status) << c.names.join(u',').toStdString();
    // A revoked key alone does not make a server known; a known one whose
    // every key is revoked has none to accept.
    EXPECT_EQ(knownHostKeys(path, plainNames("revoked.example.com", 22)), std::nullopt);
    EXPECT_EQ(knownHostKeys(path, plainNames("revoked-too.example.com", 22)), QList<HostKey>{});
    EXPECT_EQ(knownHostKeys(path, plainNames("www.example.net", 22)), QList<HostKey>{ecdsa});
    EXPECT_EQ(knownHostKeys(path, byAddress), QList<HostKey>{ecdsa});

    // A key added after a last line without a line end starts a line of its own.
    recordHostKey(other, path, knownHostNames("New.Example.com", 22, {}, {}));
    EXPECT_TRUE(readBytes(path).endsWith(ed25519.key.toUtf8() + "\n" + line("new.example.com", other)));
    EXPECT_EQ(checkHostKeys({other}, path, plainNames("NEW.example.com", 22)), HostKeyStatus::Known);
}

// The names ssh looks a server up under, and writes, from what `ssh -G`
// prints for it: the name in lower case, "[name]:port" off port 22, its
// HostKeyAlias instead; with CheckHostIP its address too, unless the
// address is a loopback one or the very name given.
TEST(HostKeys, NamesAreTheOnesSshUses)
{
    const QHostAddress address("192.0.2.7");
    const struct {
        const char* host;
        int port;
        const char* settings;
        QHostAddress address;
        QStringList names;
        bool hashed;
    } cases[] = {
        {"photos.example.org", 22, "", address, {"photos.example.org"}, false},
        {"LOCALHOST", 2222, "user anne\nhashknownhosts yes\ncheckhostip no\n", address, {"[localhost]:2222"}, true},
        {" Photos.Example.org ", 22, "checkhostip yes\n", address, {"photos.example.org", "192.0.2.7"}, false},
        {"photos.example.org", 2222, "checkhostip yes\n", address, {"[photos.example.org]:2222", "[192.0.2.7]:2222"},
         false},
        {"photos.example.org", 2222, "checkhostip yes\n", QHostAddress("127.0.0.1"), {"[photos.example.org]:2222"},
         false},
        {"photos.example.org", 22, "checkhostip yes\n", QHostAddress(), {"photos.example.org"}, false},
        {"192.0.2.7", 22, "checkhostip yes\n", address, {"192.0.2.7"}, false},
        {"photos", 2222, "hostkeyalias nas\ncheckhostip yes\nhashknownhosts yes\n", address,
         {"nas", "[192.0.2.7]:2222"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const KnownHostNames names = knownHostNames(c.host, c.port, c.settings, c.address);
        EXPECT_EQ(names.names, c.names);
        EXPECT_EQ(names.hashed, c.hashed);
    }

    // Each name hashed on a line of its own, as ssh writes them.
    QTemporaryDir dir;
    const QString path = dir.filePath("known_hosts");
    const KnownHostNames both =
        knownHostNames("Photos.example.org", 22, "checkhostip yes\nhashknownhosts yes\n", address);
    recordHostKey(ecdsa, path, both);
    const QList<QByteArray> lines = readBytes(path).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("|1|") && lines[1].startsWith("|1|"));
    for (const QString& name : both.names) {
        EXPECT_EQ(checkHostKeys({ecdsa}, path, {name}), HostKeyStatus::Known) << name.toStdString();
    }
    recordHostKey(ecdsa, dir.filePath("clear"), knownHostNames("Photos.example.org", 22, "checkhostip yes\n", address));
    EXPECT_EQ(readBytes(dir.filePath("clear")), line("photos.example.org,192.0.2.7", ecdsa));
}

TEST(HostKeys, FingerprintAndChoiceAreSsh)
{
    // ssh-keygen -l prints this fingerprint for the key above.
    EXPECT_EQ(ed25519.fingerprint(), "SHA256:FoDsduy7iHdqfVODUQEtdyyHGChDYCr0Is3Wm4mJaQI");
    EXPECT_EQ(negotiatedKey({ed25519, ecdsa}), ecdsa);
    EXPECT_EQ(knownHostsName("h", 22), "h");
    EXPECT_EQ(knownHostsName("h", 2222), "[h]:2222");
}
