#include "publish/host_key.h"
#include "tests/support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const HostKey ed25519{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIKyMqQK7Hibasl5FSZWcwZC2J4emko3EeXtErOY/Wvi6"};
const HostKey ecdsa{"ecdsa-sha2-nistp256", "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBFakeKeyForTests"};
const HostKey other{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIOtherKeyOfAnotherServerEntirelyXXXXXXXXXXX"};

} // namespace

// known_hosts as ssh writes and reads it: names in clear, with a port, with
// wildcards and negations, hashed; revoked keys.
TEST(HostKeys, AreCheckedAsSshChecksThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("known_hosts");
    // One hashed entry, written as ssh does, for a server on another port.
    recordHostKey(ed25519, path, "photos.example.org", 2222, true);
    const QByteArray hashed = readBytes(path);
    ASSERT_TRUE(hashed.startsWith("|1|"));
    ASSERT_FALSE(hashed.contains("photos.example.org"));

    writeBytes(path, hashed + "# a comment\n"
                              "photos.example.org " + other.type.toUtf8() + " " + other.key.toUtf8() + "\n"
                              "*.example.net,!bad.example.net " + ecdsa.type.toUtf8() + " " + ecdsa.key.toUtf8() + "\n"
                              "@revoked revoked.example.net " + ed25519.type.toUtf8() + " " + ed25519.key.toUtf8() +
                              "\n"
                              "plain.example.com " + ed25519.type.toUtf8() + " " + ed25519.key.toUtf8());
    const struct {
        const char* host;
        int port;
        QList<HostKey> keys;
        HostKeyStatus status;
    } cases[] = {
        {"photos.example.org", 2222, {ecdsa, ed25519}, HostKeyStatus::Known},   // hashed, one of its keys
        {"photos.example.org", 2222, {other}, HostKeyStatus::Changed},          // hashed, another key
        {"photos.example.org", 22, {ed25519}, HostKeyStatus::Changed},          // another port, another entry
        {"PHOTOS.example.org", 2222, {ed25519}, HostKeyStatus::Unknown},        // hashed names are exact
        {"www.example.net", 22, {ecdsa}, HostKeyStatus::Known},                 // wildcard
        {"bad.example.net", 22, {ecdsa}, HostKeyStatus::Unknown},               // negated
        {"revoked.example.net", 22, {ed25519}, HostKeyStatus::Changed},         // revoked key
        {"plain.example.com", 22, {ed25519}, HostKeyStatus::Known},             // last line, no line end
        {"plain.example.com", 2022, {ed25519}, HostKeyStatus::Unknown},         // port 22 only
        {"new.example.com", 22, {ed25519}, HostKeyStatus::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkHostKeys(c.keys, path, c.host, c.port), c.status) << c.host << ":" << c.port;
    EXPECT_EQ(knownHostKeys(path, "revoked.example.net", 22), QList<HostKey>{}) << "a revocation means a full check";
    EXPECT_EQ(knownHostKeys(path, "www.example.net", 22), QList<HostKey>{ecdsa});

    // A key added after a last line without a line end starts a line of its own.
    recordHostKey(other, path, "new.example.com", 22, false);
    EXPECT_TRUE(readBytes(path).endsWith(ed25519.key.toUtf8() + "\nnew.example.com " + other.type.toUtf8() + " " +
                                         other.key.toUtf8() + "\n"));
    EXPECT_EQ(checkHostKeys({other}, path, "new.example.com", 22), HostKeyStatus::Known);
}

TEST(HostKeys, FingerprintAndChoiceAreSsh)
{
    // ssh-keygen -l prints this fingerprint for the key above.
    EXPECT_EQ(ed25519.fingerprint(), "SHA256:FoDsduy7iHdqfVODUQEtdyyHGChDYCr0Is3Wm4mJaQI");
    EXPECT_EQ(negotiatedKey({ed25519, ecdsa}), ecdsa);
    EXPECT_EQ(knownHostsName("h", 22), "h");
    EXPECT_EQ(knownHostsName("h", 2222), "[h]:2222");
}
