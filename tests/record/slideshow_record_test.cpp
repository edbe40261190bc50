#include "record/slideshow_record.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"
#include "text/error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A record of a later version: keys this one does not know, at the top and
// inside an image, and an original whose name is not UTF-8.
const QByteArray laterRecord = R"({
    "captions": {
        "001-a.jpg": "Le château"
    },
    "imported": {
        "001-a.jpg": {
            "box": [
                1200,
                810
            ],
            "conversion": "c1",
            "original": "a.jpg",
            "rating": 5,
            "source": {
                "modified": "1765900000123456789",
                "size": "2048"
            },
            "written": {
                "modified": "1765900001000000000",
                "size": "512"
            }
        },
        "002-été.jpg": {
            "box": [
                810,
                810
            ],
            "conversion": "c1",
            "original": "été.jpg",
            "originalBytes": "e974e92e6a7067",
            "source": {
                "modified": "1",
                "size": "3"
            }
        }
    },
    "version": 2
}
)";

} // namespace

TEST(SlideshowRecord, KeepsWhatALaterVersionAddedAndWritesTheSameText)
{
    const SlideshowRecord record = SlideshowRecord::fromJson(laterRecord);
    ASSERT_EQ(record.imported.size(), 2);
    const ImportedImage& a = record.imported["001-a.jpg"];
    EXPECT_EQ(a.original, "a.jpg");
    EXPECT_EQ(a.originalFileName, "a.jpg");
    EXPECT_EQ(a.source, (FileStamp{2048, 1765900000123456789}));
    EXPECT_EQ(a.box, QSize(1200, 810));
    EXPECT_EQ(a.written, (FileStamp{512, 1765900001000000000}));
    const ImportedImage& ete = record.imported["002-été.jpg"];
    EXPECT_EQ(ete.originalFileName, "\xe9t\xe9.jpg");
    EXPECT_FALSE(ete.written.exists()); // its conversion was under way

    // Written again, with the version this program writes.
    QByteArray expected = laterRecord;
    expected.replace("\"version\": 2", "\"version\": 1");
    EXPECT_EQ(record.toJson().toStdString(), expected.toStdString());
}

TEST(SlideshowRecord, KeepsTheLastPublicationWithoutAnyPassword)
{
    SlideshowRecord record;
    Publication publication{"sftp", "photos.example.org", "2222", "anne", "www/chillon", {}, {{"theme", "sombre"}}};
    publication.files.insert("index.html", {1234, QByteArray(32, '\x01')});
    publication.files.insert("images_h810/001-a.jpg", {99, QByteArray(32, '\xAB')});
    record.publication = publication;
    const QByteArray json = record.toJson();
    EXPECT_TRUE(json.contains(R"("sha256": "abababababababababababababababababababababababababababababababab")")) << json.toStdString();
    EXPECT_TRUE(json.contains(R"("theme": "sombre")"));
    const SlideshowRecord read = SlideshowRecord::fromJson(json);
    ASSERT_TRUE(read.publication.has_value());
    EXPECT_EQ(read.publication->server, "photos.example.org");
    EXPECT_EQ(read.publication->files, publication.files);
    EXPECT_EQ(read.toJson(), json);
}

// The window's fields of a record written before publishing came: where to
// publish has the window's defaults, and is written from then on.
TEST(SlideshowRecord, FieldsWithoutWhereToPublishReadWithItsDefaults)
{
    const QByteArray earlier = R"({"version": 1, "fields": {"title": "Chillon", "subtitle": "", "zipName": "c.zip",
        "signature": "", "displayTime": "5", "originalsFolder": "", "mode": 1, "zip": 0, "comments": 1}})";
    const SlideshowRecord record = SlideshowRecord::fromJson(earlier);
    ASSERT_TRUE(record.fields.has_value());
    SlideshowFields expected;
    expected.title = "Chillon";
    expected.zipName = "c.zip";
    expected.displayTime = "5";
    expected.mode = 1;
    expected.comments = 1;
    EXPECT_TRUE(*record.fields == expected);

    SlideshowRecord published = record;
    published.fields->protocol = 2;
    published.fields->server = "ftp.example.org";
    published.fields->port = "2121";
    published.fields->user = "anne";
    published.fields->remoteFolder = "www/chillon";
    published.fields->rememberPassword = true;
    published.fields->clearFtpAccepted = true;
    const QByteArray json = published.toJson();
    for (const char* key : {R"("protocol": 2)", R"("server": "ftp.example.org")", R"("port": "2121")",
                            R"("user": "anne")", R"("remoteFolder": "www/chillon")", R"("rememberPassword": true)",
                            R"("clearFtpAccepted": true)"})
        EXPECT_TRUE(json.contains(key)) << key << "\n" << json.toStdString();
    EXPECT_TRUE(SlideshowRecord::fromJson(json).fields == published.fields);
    EXPECT_FALSE(SlideshowRecord::fromJson(json).more.contains("fields")) << "every key of the fields is known";
}

TEST(SlideshowRecord, FolderWithoutARecordHasAnEmptyOne)
{
    QTemporaryDir dir;
    EXPECT_TRUE(readRecord(dir.path()).imported.isEmpty());
    EXPECT_TRUE(readRecord("").imported.isEmpty());
    SlideshowRecord record;
    record.imported.insert("001-a.jpg", {"a.jpg", "a.jpg", {1, 2}, {1200, 810}, "c1", {3, 4}, {}});
    writeRecord(dir.path(), record);
    EXPECT_EQ(readRecord(dir.path()).toJson(), record.toJson());
    EXPECT_EQ(folderEntries(dir.path()), QStringList{".kelvora.json"});
}

TEST(SlideshowRecord, DamagedRecordGivesItsReason)
{
    const struct {
        QByteArray text;
        QString reason;
    } cases[] = {
        {"", "JSON invalide à l'octet 0"},
        {"{\"version\": 1,", "JSON invalide à l'octet 14"},
        {"[1]", "le fichier n'est pas un objet JSON"},
        {"{}", "« version » manque ou n'est pas un nombre"},
        {"{\"version\": \"1\"}", "« version » manque ou n'est pas un nombre"},
        {"{\"version\": 1, \"imported\": []}", "« imported » n'est pas un objet"},
        {"{\"version\": 1, \"imported\": {\"x.jpg\": {}}}", "« original » manque ou n'est pas un texte"},
        {"{\"version\": 1, \"imported\": {\"../x.jpg\": {}}}", "nom d'image invalide: \"../x.jpg\""},
        {R"({"version": 1, "imported": {"x.jpg": {"original": "x", "source": {"size": "a", "modified": "1"}}}})",
         "« size » n'est pas un nombre"},
        {R"({"version": 1, "imported": {"x.jpg": {"original": "x", "source": {"size": "1", "modified": "1"},
             "box": [1], "conversion": "c"}}})",
         "« box » n'est pas une taille"},
        {R"({"version": 1, "publication": {"protocol": "sftp", "server": "s", "port": "", "user": "u", "folder": "",
             "files": {"../etc/passwd": {"size": "1", "sha256": ""}}}})",
         "fichier publié invalide: \"../etc/passwd\""},
        {R"({"version": 1, "publication": {"protocol": "sftp", "server": "s", "port": "", "user": "u", "folder": "",
             "files": {"index.html": {"size": "1", "sha256": "00ff"}}}})",
         "« sha256 » n'est pas une empreinte"},
        {R"({"version": 1, "publication": {"server": "s"}})", "« protocol » manque ou n'est pas un texte"},
        {R"({"version": 1, "fields": {"title": "", "subtitle": "", "zipName": "", "signature": "", "displayTime": "",
             "originalsFolder": "", "mode": 0, "zip": 0, "comments": 0, "protocol": "sftp"}})",
         "« protocol » n'est pas un nombre"},
        {R"({"version": 1, "fields": {"title": "", "subtitle": "", "zipName": "", "signature": "", "displayTime": "",
             "originalsFolder": "", "mode": 0, "zip": 0, "comments": 0, "rememberPassword": "oui"}})",
         "« rememberPassword » n'est ni vrai ni faux"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        writeBytes(recordPath(dir.path()), c.text);
        try {
            readRecord(dir.path());
            ADD_FAILURE() << "read";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(),
                      "Fichier du diaporama illisible: \"" + dir.path() + "/.kelvora.json\" (" + c.reason + ")");
        }
        EXPECT_EQ(readBytes(recordPath(dir.path())), c.text);
    }
}
