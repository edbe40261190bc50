// What the user reads when a publication fails: in French, naming the
// server and what happened, rclone's own words at most in parentheses.
#include "publish/publication_errors.h"
#include "tests/publish/publishing_fixture.h"

namespace {

// Wraps the text as an rclone error with status 500 and gives the sentence shown to the user. The
// port, 2222, appears only in the refused connection's message.
QString told(const char* rcloneSaid, const QStringList& secrets = {})
{
    return publicationError(RcloneError(QString::fromUtf8(rcloneSaid), 500), "photos.example.org", 2222, secrets)
        .message();
}

} // namespace

// What rclone says of each failure, as the servers on loopback make it say it.
TEST(PublicationErrors, SayWhatHappenedInFrench)
{
    // The text alone decides, since the status is the same throughout: two entries share "Update
    // mkParentDir failed" and differ by 403 or 404. A full disk, a refused login, a cut and a
    // refused connection are told without rclone's words; the other cases quote them in
    // parentheses, and a text that is not recognised gets the general sentence.
    const struct {
        const char* said;
        const char* told;
    } cases[] = {
        {"is a file not a directory",
         "Le serveur photos.example.org a un fichier là où il faut un dossier: publication arrêtée (is a file not a "
         "directory)."},
        {"Update mkParentDir failed: 403 Forbidden",
         "Le serveur photos.example.org refuse l'écriture dans le dossier distant (permission refusée): publication "
         "arrêtée (Update mkParentDir failed: 403 Forbidden)."},
        {"sftp: \"Permission denied\" (SSH_FX_PERMISSION_DENIED)",
         "Le serveur photos.example.org refuse l'écriture dans le dossier distant (permission refusée): publication "
         "arrêtée (sftp: \"Permission denied\" (SSH_FX_PERMISSION_DENIED))."},
        {"directory not found", "Un dossier manque sur le serveur photos.example.org: publication arrêtée (directory "
                                "not found)."},
        {"file does not exist",
         "Un dossier manque sur le serveur photos.example.org: publication arrêtée (file does not exist)."},
        {"Update mkParentDir failed: 404 Not Found", "Un dossier manque sur le serveur photos.example.org: publication "
                                                     "arrêtée (Update mkParentDir failed: 404 Not Found)."},
        {"552 Requested file action aborted", "Plus de place sur le serveur photos.example.org: publication incomplète."},
        {"couldn't connect SSH: ssh: unable to authenticate, attempted methods [none password]",
         "Le serveur photos.example.org a refusé l'utilisateur ou le mot de passe."},
        {"write tcp 127.0.0.1:1->127.0.0.1:2: connection reset by peer",
         "La connexion au serveur photos.example.org a été coupée: publication incomplète."},
        {"dial tcp 127.0.0.1:2222: connect: connection refused",
         "Le serveur photos.example.org refuse la connexion sur le port 2222."},
        {"something rclone never said before", "La publication sur le serveur photos.example.org a échoué (something "
                                               "rclone never said before)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(told(c.said), QString::fromUtf8(c.told)) << c.said;
}

TEST(PublicationErrors, NeverShowThePassword)
{
    // The password is given in clear and as rclone obscures it, because either may turn up in what
    // rclone says. A 403 is a case whose message quotes rclone, so without the secrets list both
    // would be shown.
    const QString message = told(":sftp,pass=\"0bScUrEd\":album: 403 Forbidden for s3cret", {"s3cret", "0bScUrEd"});
    EXPECT_FALSE(message.contains("s3cret"));
    EXPECT_FALSE(message.contains("0bScUrEd"));
    // Hiding the secrets must not keep the failure from being recognised.
    EXPECT_TRUE(message.contains("permission refusée"));
}

// A file where the remote folder, or one above it, should be; a folder the
// server may not write in: each publication stops, saying so.
TEST_F(PublishingTest, AServerThatCannotTakeTheSlideshowIsNamedWithTheReason)
{
    auto ssh = startSsh();
    // Without an SSH server only this half is passed over; the WebDAV half still runs.
    if (ssh) {
        PublicationRequest r = request(*ssh);
        // The host key is made known first, so that the publication gets as far as the remote
        // folder instead of stopping at the server's identity.
        writeBytes(r.environment.knownHostsPath, ssh->hostKeyLine().toUtf8() + "\n");
        if (!ssh->passwordLogin())
            logInWithKey(r, *ssh);
        writeBytes(ssh->root() + "/album", "a file");
        // The file stands first in place of the folder itself, then in place of its parent.
        for (const QString& folder : {ssh->root() + "/album", ssh->root() + "/album/sub"}) {
            r.target.folder = folder;
            try {
                publish(r);
                // Reached only if publish returns without throwing, which would otherwise pass
                // unnoticed.
                ADD_FAILURE() << "published into " << folder.toStdString();
            } catch (const Error& error) {
                // Compared up to the opening parenthesis only, as what follows is rclone's own
                // wording.
                EXPECT_TRUE(error.message().startsWith(
                    "Le serveur 127.0.0.1 a un fichier là où il faut un dossier: publication arrêtée ("))
                    << error.message().toStdString();
            }
        }
        // The failed publications must not have replaced or emptied the file in their way.
        EXPECT_EQ(readBytes(ssh->root() + "/album"), "a file");
    }
    QString whyNot;
    auto dav = WebDavServer::start(dir.filePath("dav"), &whyNot);
    // The SSH checks above have already run by the time this skips.
    if (!dav)
        GTEST_SKIP() << "Apache WebDAV cannot run here: " << whyNot.toStdString();
    // Apache runs as another user, who may not write in a folder of root's.
    QDir().mkpath(dav->root() + "/locked");
    // Others may read and enter but not write, so Apache can pass through the folder and is
    // refused only when something is to be created in it.
    QFile(dav->root() + "/locked")
        .setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    PublicationRequest r;
    r.slideshowFolder = slideshow;
    // "album" does not exist yet: publishing has to create it inside "locked", which is where the
    // refusal comes.
    r.target = {Protocol::WebDav, dav->url(), {}, dav->user(), "locked/album"};
    r.password = dav->password();
    r.environment.trustedCertificatesPath = home + "/certificats.json";
    try {
        publish(r);
        ADD_FAILURE() << "published into a folder Apache may not write";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith("Le serveur 127.0.0.1 refuse l'écriture dans le dossier distant "
                                               "(permission refusée): publication arrêtée ("))
            << error.message().toStdString();
    }
    // Nothing may be left behind, not even an empty "album".
    EXPECT_TRUE(QDir(dav->root() + "/locked").isEmpty());
}
