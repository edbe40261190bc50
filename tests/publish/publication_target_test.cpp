#include "publish/publication_target.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

TEST(PublicationTarget, AddressNamesWhereWithoutAnyPassword)
{
    const struct {
        PublicationTarget target;
        QString address;
    } cases[] = {
        {{Protocol::Sftp, "photos.example.org", "", "anne", "www/chillon"}, "sftp://anne@photos.example.org:22/www/chillon"},
        {{Protocol::Sftp, "photos.example.org", "2222", "anne", "/var/www"}, "sftp://anne@photos.example.org:2222/var/www"},
        {{Protocol::Ftps, "ftp.example.org", "", "anne", ""}, "ftps://anne@ftp.example.org:21/"},
        {{Protocol::Ftp, "ftp.example.org", " 990 ", "", "site"}, "ftp://ftp.example.org:990/site"},
        {{Protocol::Ftp, "ftp.example.org", "not a port", "a", ""}, "ftp://a@ftp.example.org:21/"},
        {{Protocol::Sftp, "::1", "", "anne", ""}, "sftp://anne@[::1]:22/"},
        {{Protocol::Sftp, "h", "", "anne@home", "Été 2026"}, "sftp://anne%40home@h:22/%C3%89t%C3%A9%202026"},
        {{Protocol::WebDav, "https://cloud.example.org/remote.php/dav", "", "anne", "chillon"},
         "https://anne@cloud.example.org:443/remote.php/dav/chillon"},
        {{Protocol::WebDav, "https://anne:secret@cloud.example.org:8443/dav/", "", "", "chillon"},
         "https://anne@cloud.example.org:8443/dav/chillon"},
        {{Protocol::WebDav, "cloud.example.org", "", "", ""}, "https://cloud.example.org:443/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(publicationAddress(c.target), c.address);
        EXPECT_FALSE(publicationAddress(c.target).contains("secret"));
    }
}

TEST(PublicationTarget, ReportLines)
{
    EXPECT_EQ(publishedLines("sftp://anne@h:22/www", 512, 3, 1, 20),
              QStringList({"(*) Diaporama publié sur \"sftp://anne@h:22/www\": 512 fichiers envoyés, 3 renommés, 1 "
                           "supprimés, 20 inchangés.",
                           ""}));
}

// A login typed into the server's address: the password comes out of it,
// whatever it holds, and nothing else does.
TEST(PublicationTarget, APasswordComesOutOfTheServersAddress)
{
    const struct {
        QString typed;
        ServerLogin login;
    } cases[] = {
        {"https://anne:secret@cloud.example.org:8443/dav/",
         {"https://anne@cloud.example.org:8443/dav/", "anne", "secret"}},
        {"https://anne:s%40cr%C3%A9t@cloud.example.org/dav", {"https://anne@cloud.example.org/dav", "anne", "s@crét"}},
        {"https://anne:p@ss:w0rd@cloud.example.org?x#y", {"https://anne@cloud.example.org?x#y", "anne", "p@ss:w0rd"}},
        {"https://:secret@[::1]:8443/", {"https://[::1]:8443/", "", "secret"}},
        {"anne:open sesame@cloud.example.org/dav", {"anne@cloud.example.org/dav", "anne", "open sesame"}},
        {"https://cloud.example.org/dav/files/anne@example.org/",
         {"https://cloud.example.org/dav/files/anne@example.org/", "", ""}},
        {"https://anne@cloud.example.org:8443/dav", {"https://anne@cloud.example.org:8443/dav", "", ""}},
        {"/dav/a:b@c", {"/dav/a:b@c", "", ""}},
        {"photos.example.org", {"photos.example.org", "", ""}},
        {"", {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const ServerLogin login = serverLogin(c.typed);
        EXPECT_EQ(login.server, c.login.server);
        EXPECT_EQ(login.user, c.login.user);
        EXPECT_EQ(login.password, c.login.password);
    }
}
