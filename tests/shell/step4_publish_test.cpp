#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "publish/publication_job.h"
#include "record/slideshow_record.h"
#include "shell/directory_edit.h"
#include "shell/memo.h"
#include "tests/support/files.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

const QString clearFtpQuestion = "Avec « FTP sans chiffrement », le mot de passe et les fichiers circulent en clair "
                                 "sur le réseau. Publier quand même ?";

// Sets an environment variable for the length of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }

private:
    const char* name_;
    QByteArray saved_;
};

} // namespace

class PublishTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dir = home.filePath("Chillon");
        open(dir);
        // A slideshow that already has a record, as one with captions or a publication has.
        writeRecord(dir, SlideshowRecord{});
    }

    void open(const QString& folder)
    {
        form->DirectoryEdit1->setText(folder);
        form->ButtonEtape1->click();
    }

    // Presses "Publier le diaporama", answers "Oui" to every question it
    // asks, and waits for it to end: the questions' texts.
    QStringList publishSayingYes()
    {
        QStringList questions;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions.append(box->text());
                box->button(QMessageBox::Yes)->click();
            }
        });
        answering.start(20);
        form->ButtonPublier->click();
        waitForJob(*form);
        return questions;
    }

    // Presses "Publier le diaporama" and answers its first question, if it
    // asks one: the question's text and its buttons' captions, or none.
    std::optional<QStringList> publishAnswering(bool yes)
    {
        return clickAnswering(form->ButtonPublier, yes);
    }

    // Ends whatever publication the last press started, without waiting for a server.
    void stopPublication()
    {
        form->ButtonAnnuler->click();
        waitForJob(*form);
    }

    QString dir;
};

TEST_F(PublishTest, ContinuerBringsBackWhereToPublishButNeverWritesThePassword)
{
    form->CBProtocole->setCurrentIndex(3);
    emit form->CBProtocole->activated(3);
    form->EdServeur->setText("https://dav.example.org/remote.php/dav");
    form->EdPort->setText("8443");
    form->EdUtilisateur->setText("anne");
    form->EdMotDePasse->setText("s3cr3t-Léman");
    form->CBMemoriser->setChecked(true);
    form->EdDossierDistant->setText("www/chillon");
    form->close();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QByteArray record = readBytes(dir + "/.kelvora.json");
    EXPECT_FALSE(record.contains("s3cr3t")) << record.toStdString();
    ASSERT_TRUE(readRecord(dir).fields.has_value());
    EXPECT_EQ(readRecord(dir).fields->server, "https://dav.example.org/remote.php/dav");

    // Another session, whose keyring holds that login's password.
    keyring.passwords.insert("https://anne@dav.example.org:8443/remote.php/dav", "du-trousseau");
    form = std::make_unique<TForm1>();
    EXPECT_TRUE(form->EdMotDePasse->text().isEmpty());
    open(dir);
    EXPECT_EQ(form->CBProtocole->currentIndex(), 3);
    EXPECT_EQ(form->EdPort->placeholderText(), "443");
    EXPECT_EQ(form->EdServeur->text(), "https://dav.example.org/remote.php/dav");
    EXPECT_EQ(form->EdPort->text(), "8443");
    EXPECT_EQ(form->EdUtilisateur->text(), "anne");
    EXPECT_TRUE(form->CBMemoriser->isChecked());
    EXPECT_EQ(form->EdDossierDistant->text(), "www/chillon");
    EXPECT_EQ(form->EdMotDePasse->text(), "du-trousseau");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The password follows the target typed in, from the keyring; a machine
// without one leaves the password as typed, and is not asked again.
TEST_F(PublishTest, LeavingTheServerOrUserFieldFillsInAKnownPassword)
{
    keyring.passwords.insert("sftp://anne@photos.example.org:22", "pour-anne");
    form->EdServeur->setText("photos.example.org");
    emit form->EdServeur->editingFinished();
    EXPECT_TRUE(form->EdMotDePasse->text().isEmpty()) << "no password for a login without a user";
    form->EdUtilisateur->setText("anne");
    emit form->EdUtilisateur->editingFinished();
    EXPECT_EQ(form->EdMotDePasse->text(), "pour-anne");

    keyring.available = false;
    form = std::make_unique<TForm1>();
    form->EdServeur->setText("photos.example.org");
    form->EdUtilisateur->setText("anne");
    form->EdMotDePasse->setText("tapé");
    emit form->EdUtilisateur->editingFinished();
    emit form->EdServeur->editingFinished();
    EXPECT_EQ(form->EdMotDePasse->text(), "tapé");
    EXPECT_EQ(keyring.reads, 3) << "a keyring that did not answer is asked no more";
}

TEST_F(PublishTest, PublierWaitsForAServerAndForRclone)
{
    const QString installed = QStandardPaths::findExecutable("rclone");
    {
        // A PATH where no program is found: rclone is not installed.
        QTemporaryDir emptyFolder;
        ScopedEnv path("PATH", emptyFolder.path().toUtf8());
        ASSERT_FALSE(canPublish());
        form = std::make_unique<TForm1>();
        form->EdServeur->setText("photos.example.org");
        EXPECT_FALSE(form->ButtonPublier->isEnabled());
        EXPECT_EQ(form->ButtonPublier->toolTip(), "Installez le paquet « rclone » pour publier le diaporama.");
    }
    if (installed.isEmpty())
        GTEST_SKIP() << "rclone is not installed: the button cannot be enabled";
    form = std::make_unique<TForm1>();
    EXPECT_FALSE(form->ButtonPublier->isEnabled()) << "no server yet";
    form->EdServeur->setText("photos.example.org");
    EXPECT_TRUE(form->ButtonPublier->isEnabled());
    EXPECT_TRUE(form->ButtonPublier->toolTip().isEmpty());
    form->EdServeur->setText("  ");
    EXPECT_FALSE(form->ButtonPublier->isEnabled());
}

// The question comes before the first publication of each slideshow over
// FTP without encryption; "Non" publishes nothing, "Oui" is the
// slideshow's answer from then on, in this session and the next.
TEST_F(PublishTest, FtpWithoutEncryptionIsAcceptedOncePerSlideshow)
{
    if (!canPublish())
        GTEST_SKIP() << "rclone is not installed: nothing can be published";
    const auto target = [&] {
        form->CBProtocole->setCurrentIndex(2);
        emit form->CBProtocole->activated(2);
        form->EdServeur->setText("127.0.0.1");
        form->EdPort->setText("1"); // nothing listens there: the publication stops at once
    };
    target();

    EXPECT_EQ(publishAnswering(false), (QStringList{clearFtpQuestion, "Oui", "Non", "Non"}));
    EXPECT_FALSE(form->jobs().isRunning()) << "\"Non\" publishes nothing";
    EXPECT_FALSE(readRecord(dir).fields && readRecord(dir).fields->clearFtpAccepted);

    EXPECT_TRUE(publishAnswering(true).has_value()) << "asked again after \"Non\"";
    EXPECT_TRUE(readRecord(dir).fields->clearFtpAccepted) << "kept as soon as given";
    stopPublication();
    EXPECT_EQ(publishAnswering(false), std::nullopt);
    stopPublication();

    form = std::make_unique<TForm1>();
    open(dir);
    ASSERT_EQ(form->CBProtocole->currentIndex(), 2);
    EXPECT_EQ(publishAnswering(false), std::nullopt) << "remembered by the slideshow";
    stopPublication();

    // Another slideshow, even one without a record, asks for itself.
    const QString other = home.filePath("Lavaux");
    open(other);
    target();
    EXPECT_TRUE(publishAnswering(true).has_value());
    stopPublication();
    EXPECT_TRUE(readRecord(other).fields->clearFtpAccepted);
    open(dir);
    EXPECT_EQ(publishAnswering(false), std::nullopt);
    stopPublication();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A server that cannot be reached is told in the report, as the user will
// want to read it there with the rest, not in the program's error dialog.
TEST_F(PublishTest, AFailedPublicationIsReportedUnderEtape4)
{
    if (!canPublish())
        GTEST_SKIP() << "rclone is not installed: nothing can be published";
    writeBytes(dir + "/index.html", "cover");
    form->CBProtocole->setCurrentIndex(1);
    emit form->CBProtocole->activated(1);
    form->EdServeur->setText("127.0.0.1");
    form->EdPort->setText("1");
    form->EdMotDePasse->setText("jamais-écrit");
    form->CBMemoriser->setChecked(true);
    EXPECT_EQ(publishAnswering(false), std::nullopt);
    EXPECT_FALSE(form->ButtonPublier->isEnabled()) << "while the job runs";
    EXPECT_FALSE(form->EdServeur->isEnabled());
    waitForJob(*form);
    EXPECT_TRUE(form->ButtonPublier->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList report = memoLines(form->MemoEtape4);
    ASSERT_GE(report.size(), 2);
    EXPECT_TRUE(report[report.size() - 2].contains("127.0.0.1")) << report.join('\n').toStdString();
    EXPECT_EQ(report.last(), "");
    EXPECT_TRUE(keyring.passwords.isEmpty()) << "only a publication that went through is remembered";
}

TEST_F(PublishTest, APublicationToAServerIsReportedAndItsPasswordRemembered)
{
    if (!canPublish())
        GTEST_SKIP() << "rclone is not installed: nothing can be published";
    QString whyNot;
    const auto server = SshServer::start(home.filePath("servers"), &whyNot);
    if (!server || !server->passwordLogin())
        GTEST_SKIP() << "sshd with a password login cannot run here: " << whyNot.toStdString();
    const ScopedEnv userHome("HOME", home.path().toUtf8());
    const ScopedEnv noAgent("SSH_AUTH_SOCK", QByteArray());
    qunsetenv("SSH_AUTH_SOCK");
    writeBytes(dir + "/images_h810/001-a.jpg", "photo");
    writeBytes(dir + "/0-auto.html", "auto");
    writeBytes(dir + "/0-manu.html", "manu");
    writeBytes(dir + "/index.html", "cover");

    form->EdServeur->setText("127.0.0.1");
    form->EdPort->setText(QString::number(server->port()));
    form->EdUtilisateur->setText(server->user());
    form->EdMotDePasse->setText(server->password());
    form->EdDossierDistant->setText(server->root() + "/album");
    form->CBMemoriser->setChecked(true);
    // The server is new: its fingerprint is asked about, in the window,
    // while the publication waits on its worker.
    const QStringList questions = publishSayingYes();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(server->hostFingerprint())) << questions[0].toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QString address = QStringLiteral("sftp://kelvora@127.0.0.1:%1%2/album").arg(server->port()).arg(server->root());
    const QStringList report = memoLines(form->MemoEtape4);
    ASSERT_GE(report.size(), 2);
    EXPECT_EQ(report[report.size() - 2],
              "(*) Diaporama publié sur \"" + address + "\": 4 fichiers envoyés, 0 renommés, 0 supprimés, 0 inchangés.");
    EXPECT_EQ(report.last(), "");
    EXPECT_EQ(readBytes(server->root() + "/album/index.html"), "cover");
    EXPECT_EQ(keyring.passwords.value(QStringLiteral("sftp://kelvora@127.0.0.1:%1").arg(server->port())),
              server->password());

    // In the modern presentation, its files are published instead of the
    // classic pages, which go from the server.
    form->CBPresentation->setCurrentIndex(1);
    emit form->CBPresentation->activated(1);
    ASSERT_TRUE(QDir().mkpath(dir + "/vignettes"));
    writeBytes(dir + "/vignettes/001-a.jpg", "thumbnail");
    EXPECT_TRUE(publishSayingYes().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList modernReport = memoLines(form->MemoEtape4);
    ASSERT_GE(modernReport.size(), 2);
    EXPECT_EQ(modernReport[modernReport.size() - 2], "(*) Diaporama publié sur \"" + address
                                                         + "\": 1 fichiers envoyés, 0 renommés, 2 supprimés, 2 inchangés.");
    EXPECT_EQ(readBytes(server->root() + "/album/vignettes/001-a.jpg"), "thumbnail");
    EXPECT_FALSE(QFileInfo::exists(server->root() + "/album/0-auto.html"));
}

// A password typed into the server's address is taken out of it: no save
// of the fields writes it, not even the one a pause in typing makes before
// "Publier", and the publication logs in with it.
TEST_F(PublishTest, APasswordInTheServersAddressIsUsedButNeverKept)
{
    if (!canPublish())
        GTEST_SKIP() << "rclone is not installed: nothing can be published";
    QTemporaryDir servers; // apart from the home, whose every file is searched below
    QString whyNot;
    const auto server = WebDavServer::start(servers.path(), &whyNot);
    if (!server)
        GTEST_SKIP() << "WebDAV cannot run here: " << whyNot.toStdString();
    const ScopedEnv userHome("HOME", home.path().toUtf8());
    const ScopedEnv userConfig("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    writeBytes(dir + "/index.html", "cover");
    const QString address = QStringLiteral("https://%1@127.0.0.1:%2/dav/").arg(server->user()).arg(server->port());
    const QString typed = QString(address).replace("@", ":" + server->password() + "@");
    // Whatever form the password takes in a file.
    const QList<QByteArray> forms{server->password().toUtf8(), QUrl::toPercentEncoding(server->password())};
    const auto expectNowhereInHome = [&] {
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            for (const QByteArray& written : forms) {
                EXPECT_FALSE(readBytes(path).contains(written)) << path.toStdString();
            }
        }
    };

    form->CBProtocole->setCurrentIndex(3);
    emit form->CBProtocole->activated(3);
    form->EdDossierDistant->setText("album");
    form->CBMemoriser->setChecked(true);
    form->EdServeur->setText(typed);
    form->saveRecord(); // as the pause in typing does
    ASSERT_TRUE(readRecord(dir).fields.has_value());
    EXPECT_EQ(readRecord(dir).fields->server, address);
    expectNowhereInHome();

    const QStringList questions = publishSayingYes(); // the certificate the system does not know
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList report = memoLines(form->MemoEtape4);
    ASSERT_GE(report.size(), 2);
    EXPECT_TRUE(report[report.size() - 2].startsWith("(*) Diaporama publié sur")) << report.join('\n').toStdString();
    EXPECT_EQ(readBytes(server->root() + "/album/index.html"), "cover");
    EXPECT_EQ(form->EdServeur->text(), address);
    EXPECT_EQ(form->EdUtilisateur->text(), server->user());
    EXPECT_EQ(form->EdMotDePasse->text(), server->password());
    EXPECT_EQ(keyring.passwords.value(address), server->password()) << "remembered, as asked, in the keyring";
    EXPECT_EQ(readRecord(dir).fields->server, address);
    expectNowhereInHome();
}
