/*
 * Checks the key a password is kept under, then how the store moves between its own memory and the
 * keyring. A fake keyring that counts its calls stands in for the user's, so the tests see both
 * what is stored and how often it was asked. A second store plays the next run of the program.
 */
#include "publish/password_store.h"
#include "tests/publish/memory_keyring.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>

// The folder never shows in the key. An empty port becomes the protocol's own (22, 21 or 443), an
// "@" in the user becomes %40 so that it does not end the name, and an IPv6 address gets brackets.
TEST(PasswordStore, OneKeyPerLoginWhateverTheFolder)
{
    const struct {
        PublicationTarget target;
        QString key;
    } cases[] = {
        {{Protocol::Sftp, "photos.example.org", "", "anne", "www/chillon"}, "sftp://anne@photos.example.org:22"},
        {{Protocol::Sftp, "photos.example.org", "2222", "anne", ""}, "sftp://anne@photos.example.org:2222"},
        {{Protocol::Ftps, "ftp.example.org", "", "anne", "site"}, "ftps://anne@ftp.example.org:21"},
        {{Protocol::Ftp, "ftp.example.org", "", "anne", "site"}, "ftp://anne@ftp.example.org:21"},
        {{Protocol::Sftp, "::1", "", "anne@home", ""}, "sftp://anne%40home@[::1]:22"},
        {{Protocol::WebDav, "https://cloud.example.org/remote.php/dav", "", "anne", "chillon"},
         "https://anne@cloud.example.org:443/remote.php/dav"},
        {{Protocol::WebDav, "cloud.example.org", "", "anne", "chillon"}, "https://anne@cloud.example.org:443"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(passwordKey(c.target), c.key);
    }
}

class PasswordStoreTest : public ::testing::Test {
protected:
    void SetUp() override { useKeyring(&keyring); }
    // The keyring in use outlives the test, so it is reset before the `keyring` member it points
    // to is destroyed.
    void TearDown() override { useKeyring(nullptr); }

    MemoryKeyring keyring;
    const QString key = "sftp://anne@photos.example.org:22";
};

TEST_F(PasswordStoreTest, MemoriserWritesTheKeyringAndItsAbsenceEmptiesIt)
{
    keyring.passwords.insert(key, "ancien");
    PasswordStore store;
    EXPECT_EQ(store.find(key), std::optional<QString>("ancien"));
    EXPECT_EQ(store.find("ftp://anne@photos.example.org:21"), std::nullopt);
    EXPECT_EQ(store.find("ftp://anne@photos.example.org:21"), std::nullopt);
    // One read for `key`, one for the FTP login; the second FTP lookup is answered from memory.
    EXPECT_EQ(keyring.reads, 2) << "what the keyring lacks is not asked for twice";

    store.publishedWith(key, "nouveau", true);
    EXPECT_EQ(keyring.passwords.value(key), "nouveau");
    store.publishedWith(key, "nouveau", false);
    EXPECT_FALSE(keyring.passwords.contains(key));
    EXPECT_EQ(store.find(key), std::optional<QString>("nouveau")) << "still known while the program runs";

    PasswordStore nextSession;
    // A new store remembers nothing and the keyring entry was removed, so the password is gone.
    EXPECT_EQ(nextSession.find(key), std::nullopt);
}

// On a machine without a keyring, as the test machine is, the password
// lives for the session only, and the keyring is asked once.
TEST_F(PasswordStoreTest, WithoutAKeyringThePasswordLastsTheSession)
{
    keyring.available = false;
    PasswordStore store;
    EXPECT_EQ(store.find(key), std::nullopt);
    EXPECT_FALSE(store.keyringAvailable());
    store.publishedWith(key, "secret", true);
    EXPECT_EQ(store.find(key), std::optional<QString>("secret"));
    EXPECT_EQ(store.find("ftp://anne@photos.example.org:21"), std::nullopt);
    // The fake counts a call even when it refuses it. The one call is the first find; neither the
    // publication nor the second find tries again.
    EXPECT_EQ(keyring.reads + keyring.writes + keyring.removals, 1);
    EXPECT_TRUE(keyring.passwords.isEmpty());
}
