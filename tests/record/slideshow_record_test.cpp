/*
 * Checks the slideshow's record, the JSON kept as .kelvora.json in the slideshow's folder, first
 * as text and then as a file. The text tests pass a record through fromJson and toJson and mostly
 * compare the output byte for byte, so key order, indentation and keys left out at their defaults
 * are part of the contract. The file tests work in a temporary folder through readRecord,
 * writeRecord, noteImportedImage and updateRecord, which share the record, a journal of imported
 * images and a lock file. Several of them end by listing the folder, because a finished change
 * must leave the record alone there. The last test runs changes from two processes and two threads
 * to show that updateRecord puts them one after another.
 */
#include "record/import_journal.h"
#include "record/slideshow_record.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"
#include "text/error.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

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

// The whole text is compared, so "rating", which no field of ImportedImage is checked for, has to
// survive reading and come out again in its sorted place. A reader that dropped unknown keys would
// erase a later version's data at the next save.
TEST(SlideshowRecord, KeepsWhatALaterVersionAddedAndWritesTheSameText)
{
    const SlideshowRecord record = SlideshowRecord::fromJson(laterRecord);
    ASSERT_EQ(record.imported.size(), 2);
    const ImportedImage& a = record.imported["001-a.jpg"];
    EXPECT_EQ(a.original, "a.jpg");
    EXPECT_EQ(a.originalFileName, "a.jpg");
    // A stamp is the size, then the modification time. Both are strings in the JSON:
    // 1765900000123456789 is above 2^53, where a double no longer holds every integer, so a JSON
    // number read as a double would lose the last digits and the stamp would stop matching its
    // file.
    EXPECT_EQ(a.source, (FileStamp{2048, 1765900000123456789}));
    EXPECT_EQ(a.box, QSize(1200, 810));
    EXPECT_EQ(a.written, (FileStamp{512, 1765900001000000000}));
    const ImportedImage& ete = record.imported["002-été.jpg"];
    // "original" is text for display, while "originalBytes" holds the name's real bytes in
    // hexadecimal: e9 74 e9 2e 6a 70 67 is \xe9, t, \xe9, then ".jpg". The first image has no such
    // key, and its file name is taken from "original".
    EXPECT_EQ(ete.originalFileName, "\xe9t\xe9.jpg");
    EXPECT_FALSE(ete.written.exists()); // its conversion was under way

    // Written again, with the version this program writes.
    QByteArray expected = laterRecord;
    // A higher version number is accepted on reading, but the number is not carried over: 2 comes
    // in and 1 goes out. It is the one difference allowed between the two texts.
    expected.replace("\"version\": 2", "\"version\": 1");
    EXPECT_EQ(record.toJson().toStdString(), expected.toStdString());
}

// Published files are keyed by their path, each with its size and SHA-256 digest, and the
// publication's own settings, such as the theme, travel with them.
TEST(SlideshowRecord, KeepsTheLastPublicationWithoutAnyPassword)
{
    SlideshowRecord record;
    Publication publication{"sftp", "photos.example.org", "2222", "anne", "www/chillon", {}, {{"theme", "sombre"}}};
    // The digest is held as 32 raw bytes, the length of a SHA-256, and not as hexadecimal text.
    publication.files.insert("index.html", {1234, QByteArray(32, '\x01'), {}});
    publication.files.insert("images_h810/001-a.jpg", {99, QByteArray(32, '\xAB'), {}});
    record.publication = publication;
    const QByteArray json = record.toJson();
    // 32 bytes of 0xAB become 64 lower-case hexadecimal digits. The file says "ab", so a change to
    // upper case would fail here.
    EXPECT_TRUE(json.contains(R"("sha256": "abababababababababababababababababababababababababababababababab")")) << json.toStdString();
    EXPECT_TRUE(json.contains(R"("theme": "sombre")"));
    const SlideshowRecord read = SlideshowRecord::fromJson(json);
    ASSERT_TRUE(read.publication.has_value());
    EXPECT_EQ(read.publication->server, "photos.example.org");
    EXPECT_EQ(read.publication->files, publication.files);
    // Writing the record just read must give the same bytes, which also covers the port, user and
    // folder that are not compared one by one above.
    EXPECT_EQ(read.toJson(), json);
}

// The window's fields of a record written before publishing came: where to
// publish has the window's defaults, and is written from then on.
TEST(SlideshowRecord, FieldsWithoutWhereToPublishReadWithItsDefaults)
{
    // The seven keys set further down, from protocol to clearFtpAccepted, are absent here. Their
    // absence must not be an error, unlike a key of the wrong type, which
    // DamagedRecordGivesItsReason expects to be refused.
    const QByteArray earlier = R"({"version": 1, "fields": {"title": "Chillon", "subtitle": "", "zipName": "c.zip",
        "signature": "", "displayTime": "5", "originalsFolder": "", "mode": 1, "zip": 0, "comments": 1}})";
    const SlideshowRecord record = SlideshowRecord::fromJson(earlier);
    ASSERT_TRUE(record.fields.has_value());
    // Starts from a default SlideshowFields and sets what the text gives beyond the defaults, so
    // the comparison follows the defaults of the type itself and not a second list of them.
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
    // Both sides are optionals, so this also fails if the fields are missing altogether after
    // reading.
    EXPECT_TRUE(SlideshowRecord::fromJson(json).fields == published.fields);
    // What the reader does not recognise is kept in "more" to be written back. A "fields" entry
    // there would mean that a key inside the object was written but not understood on reading.
    EXPECT_FALSE(SlideshowRecord::fromJson(json).more.contains("fields")) << "every key of the fields is known";
}

// The modern presentation's fields are written only when they are not their
// defaults: a classic slideshow's record keeps the very text it had before
// they came, and such a record reads with their defaults.
TEST(SlideshowRecord, TheModernPresentationsFieldsAreWrittenOnlyWhenSet)
{
    // The exact text of a classic record: keys in alphabetical order, four spaces a level, an
    // empty object spread over two lines, and neither "presentation" nor "publicAddress". Both
    // must read as their defaults without appearing when the record is written again.
    const QByteArray classic = R"({
    "captions": {
    },
    "fields": {
        "clearFtpAccepted": false,
        "comments": 1,
        "displayTime": "5",
        "mode": 1,
        "originalsFolder": "",
        "port": "",
        "protocol": 0,
        "rememberPassword": false,
        "remoteFolder": "",
        "server": "",
        "signature": "",
        "subtitle": "",
        "title": "Chillon",
        "user": "",
        "zip": 0,
        "zipName": "c.zip"
    },
    "imported": {
    },
    "version": 1
}
)";
    const SlideshowRecord record = SlideshowRecord::fromJson(classic);
    ASSERT_TRUE(record.fields.has_value());
    EXPECT_EQ(record.fields->presentation, 0);
    EXPECT_EQ(record.fields->publicAddress, "");
    EXPECT_EQ(record.toJson().toStdString(), classic.toStdString());

    struct Case {
        const char* key;
        std::function<void(SlideshowFields&, bool)> set; // to the case's value, or back to the default
        const char* line;                                 // as written, before the key that follows it
        // The key before which the new line must appear in alphabetical order: "presentation"
        // falls between "port" and "protocol", and "publicAddress" between "protocol" and
        // "rememberPassword".
        const char* next;
    };
    const Case cases[] = {
        {"presentation", [](SlideshowFields& f, bool on) { f.presentation = on ? 1 : 0; },
         R"("presentation": 1,)", R"("protocol")"},
        {"publicAddress",
         [](SlideshowFields& f, bool on) { f.publicAddress = on ? "https://photos.example.org/lac/" : ""; },
         R"("publicAddress": "https://photos.example.org/lac/",)", R"("rememberPassword")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh copy for each case, so that one field set does not show in the text expected for
        // the other.
        SlideshowRecord changed = record;
        c.set(*changed.fields, true);
        QByteArray expected = classic;
        // Puts the new line in front of the following key at the same eight-space indent, and
        // leaves the rest of the classic text as it is.
        expected.replace(QByteArray("        ") + c.next, QByteArray("        ") + c.line + "\n        " + c.next);
        // Guards the test itself: if the following key were not found, replace would change
        // nothing and the expected text would still be the classic one.
        ASSERT_NE(expected, classic);
        EXPECT_EQ(changed.toJson().toStdString(), expected.toStdString());
        const SlideshowRecord read = SlideshowRecord::fromJson(changed.toJson());
        EXPECT_TRUE(read.fields == changed.fields);
        EXPECT_FALSE(read.more.contains("fields")) << "a known key";

        // Whether a key is written depends on its present value, not on its having been set once:
        // back at the default, the line disappears again.
        c.set(*changed.fields, false);
        EXPECT_EQ(changed.toJson().toStdString(), classic.toStdString()) << "back to the default";
    }
}

// The image at twice the density an import wrote is kept with its image;
// an image without one is written as it was before such images came.
TEST(SlideshowRecord, AnImageAtTwiceTheDensityIsWrittenOnlyWhenThereIsOne)
{
    SlideshowRecord record;
    // In order: the original's name as text, its file name, the stamp of the source, the box, the
    // conversion and the stamp of the written image. The second image's stamp is still empty,
    // hence no "double" key in the text below.
    record.imported.insert("001-a.jpg", {"a.jpg", "a.jpg", {1, 2}, {1200, 810}, "c1", {3, 4}, {}});
    const QByteArray without = record.toJson();
    ASSERT_FALSE(without.contains("double"));
    record.imported["001-a.jpg"].doubleWritten = {5, 1765900002000000007};
    QByteArray expected = without;
    // "double" sorts between "conversion" and "original", so its object is expected just before
    // "original". Its stamp has the same form as the others, with size and time as strings.
    expected.replace(R"(            "original": "a.jpg",)", R"(            "double": {
                "modified": "1765900002000000007",
                "size": "5"
            },
            "original": "a.jpg",)");
    ASSERT_NE(expected, without);
    EXPECT_EQ(record.toJson().toStdString(), expected.toStdString());
    const SlideshowRecord read = SlideshowRecord::fromJson(expected);
    EXPECT_EQ(read.imported["001-a.jpg"].doubleWritten, (FileStamp{5, 1765900002000000007}));
    EXPECT_TRUE(read.imported["001-a.jpg"].more.isEmpty()) << "a known key";
    // Without the key, the stamp reads as one that does not exist, which is how an image without a
    // double is told from one that has it.
    EXPECT_FALSE(SlideshowRecord::fromJson(without).imported["001-a.jpg"].doubleWritten.exists());
}

// No record is not an error: a folder without the file, and an empty folder text, both read as an
// empty record. Callers can therefore read first and write later without testing for the file.
TEST(SlideshowRecord, FolderWithoutARecordHasAnEmptyOne)
{
    QTemporaryDir dir;
    EXPECT_TRUE(readRecord(dir.path()).imported.isEmpty());
    EXPECT_TRUE(readRecord("").imported.isEmpty());
    SlideshowRecord record;
    record.imported.insert("001-a.jpg", {"a.jpg", "a.jpg", {1, 2}, {1200, 810}, "c1", {3, 4}, {}});
    writeRecord(dir.path(), record);
    EXPECT_EQ(readRecord(dir.path()).toJson(), record.toJson());
    // The record is the one entry left after writing, with no lock or temporary file beside it.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{".kelvora.json"});
}

// Each text is refused with a reason a person can act on. Names that would lead out of the
// slideshow's folder, such as "../x.jpg", are refused like malformed JSON, since the record's
// names are used as paths.
TEST(SlideshowRecord, DamagedRecordGivesItsReason)
{
    // The offset counts bytes: {"version": 1, is 14 bytes long, so the text ends at octet 14. The
    // order of checks shows too: "../x.jpg" has an empty object like "x.jpg", yet its name is
    // reported and not the missing "original", so a name is checked before its contents. "00ff" is
    // valid hexadecimal but two bytes instead of the 32 of a digest.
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
        {R"({"version": 1, "archives": {"../x.zip": {"size": "1", "modified": "1"}}})",
         "nom de fichier ZIP invalide: \"../x.zip\""},
        // The modern run removes what the record names: only its pages and thumbnails.
        {R"({"version": 1, "modernFiles": {"../x.html": {"size": "1", "modified": "1"}}})",
         "fichier de la visionneuse invalide: \"../x.html\""},
        {R"({"version": 1, "modernFiles": {"images_h810/001-a.jpg": {"size": "1", "modified": "1"}}})",
         "fichier de la visionneuse invalide: \"images_h810/001-a.jpg\""},
        {R"({"version": 1, "modernFiles": {"vignettes/../.kelvora.json": {"size": "1", "modified": "1"}}})",
         "fichier de la visionneuse invalide: \"vignettes/../.kelvora.json\""},
        {R"({"version": 1, "modernFiles": {"tour.html": {"size": "x", "modified": "1"}}})",
         "« size » n'est pas un nombre"},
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
            // Reached only when readRecord did not throw. ADD_FAILURE notes the failure and lets
            // the loop go on to the remaining cases.
            ADD_FAILURE() << "read";
        } catch (const Error& error) {
            // The message names the file with its full path and then the reason, so the whole
            // sentence is compared and not just the part in brackets.
            EXPECT_EQ(error.message(),
                      "Fichier du diaporama illisible: \"" + dir.path() + "/.kelvora.json\" (" + c.reason + ")");
        }
        // A refused record stays byte for byte as it was: reading must neither repair it nor put
        // an empty one in its place, which would lose what can still be recovered by hand.
        EXPECT_EQ(readBytes(recordPath(dir.path())), c.text);
    }
}

// The ZIPs and the modern presentation's pages and thumbnails it wrote, by
// their stamps; a record without them has no key for them.
TEST(SlideshowRecord, KeepsTheArchivesAndTheModernFilesItWrote)
{
    SlideshowRecord record;
    record.imported.insert("001-a.jpg", {"a.jpg", "a.jpg", {1, 2}, {1200, 810}, "c1", {3, 4}, {}});
    const QByteArray withoutThem = record.toJson();
    // Taken before anything is inserted: empty maps must leave no key behind, so records without
    // archives or modern files keep their earlier text.
    EXPECT_FALSE(withoutThem.contains("archives") || withoutThem.contains("modernFiles")) << withoutThem.toStdString();
    // Size 6 and time 7, so the text must hold "modified": "7". The values differ from entry to
    // entry, which would show a stamp written under the wrong name.
    record.archives.insert("Photos d'été.zip", {6, 7});
    record.modernFiles.insert("chateau-d-ete.html", {8, 9});
    record.modernFiles.insert("vignettes/001-Château d'été.jpg", {10, 11});
    const QByteArray json = record.toJson();
    for (const char* key : {R"("archives": {)", R"("Photos d'été.zip": {)", R"("modified": "7")",
                            R"("modernFiles": {)", R"("vignettes/001-Château d'été.jpg": {)", R"("modified": "11")"})
        EXPECT_TRUE(json.contains(key)) << key << "\n" << json.toStdString();
    const SlideshowRecord read = SlideshowRecord::fromJson(json);
    EXPECT_EQ(read.archives, record.archives);
    EXPECT_EQ(read.modernFiles, record.modernFiles);
    EXPECT_EQ(read.imported["001-a.jpg"].written, (FileStamp{3, 4}));
    // Keys that were read into their own maps must not stay in "more" as well, where they would
    // count as unknown.
    EXPECT_FALSE(read.more.contains("archives") || read.more.contains("modernFiles"));
    EXPECT_EQ(read.toJson(), json);
}

// A stamp names the file it was taken of: another file put in its place is
// told apart by its size or its time, and a name with nothing there is
// nobody's file.
TEST(FileStamp, NamesTheFileItWasTakenOf)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("001-a.jpg"));
    writeBytes(dir.filePath("001-a.jpg"), "written by the import");
    const FileStamp written = linkStampOf(path);
    ASSERT_TRUE(written.isSameFile(linkStampOf(path)));

    writeBytes(dir.filePath("copy"), "the user's own bytes.");
    // Both texts are 21 bytes long, so the size cannot tell the files apart here. rename keeps the
    // modification time of the file it moves, and that time is what differs from the stamp taken
    // before.
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("copy")).constData(), path.constData()), 0);
    EXPECT_FALSE(written.isSameFile(linkStampOf(path)));
    // An empty stamp does not match a name with nothing there, although neither stands for a file.
    // If they matched, an image not yet written would seem to own whatever is missing.
    EXPECT_FALSE(FileStamp{}.isSameFile(linkStampOf(QFile::encodeName(dir.filePath("missing")))));
}

// What the import notes of each image is in the record from then on, even
// after a crash cut the journal's last line short; the next change folds it
// in and leaves the folder with the record alone.
TEST(SlideshowRecord, WhatTheImportNotesIsReadAtOnceAndFoldedByTheNextChange)
{
    QTemporaryDir dir;
    SlideshowRecord record;
    setCaption(record, "001-a.jpg", "La mienne");
    writeRecord(dir.path(), record);
    const ImportedImage a{"a.jpg", "a.jpg", {1, 2}, {1200, 810}, "c1", {3, 4}, {}};
    const ImportedImage b{"b.jpg", "b.jpg", {6, 7}, {1200, 810}, "c1", {8, 9}, {}};
    // The image already has the caption "La mienne", and the expected record below keeps it: a
    // caption found in the photo does not replace one the record holds. The second image has none,
    // so there the photo's caption is taken.
    noteImportedImage(dir.path(), "001-a.jpg", a, "Celle de la photo");
    ASSERT_EQ(folderEntries(dir.path()), QStringList({".kelvora.json", ".kelvora.json.journal"}));
    const QString journal = dir.filePath(".kelvora.json.journal");
    // Half an entry without a line end, as an interrupted write leaves it. The next note must not
    // be joined to this remnant, or 002-b.jpg would be lost with it, and reading must pass over
    // 003-c.jpg without refusing the record.
    writeBytes(journal, readBytes(journal) + R"({"version": 1, "imported": {"003-c.jpg": {"orig)");
    noteImportedImage(dir.path(), "002-b.jpg", b, "Le château");

    SlideshowRecord expected = record;
    expected.imported.insert("001-a.jpg", a);
    expected.imported.insert("002-b.jpg", b);
    setCaption(expected, "002-b.jpg", "Le château");
    // Reading already joins the record and its journal, so a caller sees noted images before
    // anything has been folded.
    EXPECT_EQ(readRecord(dir.path()).toJson().toStdString(), expected.toJson().toStdString());

    // The change itself does nothing. Folding the journal in is part of every update, so the file
    // afterwards holds both images and the journal is gone.
    updateRecord(dir.path(), [](SlideshowRecord&) {});
    EXPECT_EQ(folderEntries(dir.path()), QStringList{".kelvora.json"});
    EXPECT_EQ(readBytes(recordPath(dir.path())).toStdString(), expected.toJson().toStdString());
}

// A crash while a change held the lock leaves its file, which holds nothing.
TEST(SlideshowRecord, ALockFileLeftByACrashStopsNoChange)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(".kelvora.json.lock"), "");
    // The lock cannot rest on the file's mere existence, or this call would wait or fail because
    // of the leftover. The update goes through and removes the file as well.
    updateRecord(dir.path(), [](SlideshowRecord& record) { setCaption(record, "001-a.jpg", "Le lac"); });
    EXPECT_EQ(readRecord(dir.path()).captions.value("001-a.jpg"), "Le lac");
    EXPECT_EQ(folderEntries(dir.path()), QStringList{".kelvora.json"});
}

// What changes a record says whether it did: not for a folder text that is
// empty or names no folder, where it makes nothing.
TEST(SlideshowRecord, AChangeSaysWhetherTheRecordWasWritten)
{
    QTemporaryDir dir;
    bool changed = false;
    const auto change = [&](SlideshowRecord&) { changed = true; };
    EXPECT_FALSE(updateRecord("", change));
    // The missing folder is not created, as the empty listing below shows, and the callback is not
    // run, so its side effects cannot happen for a record that is not written.
    EXPECT_FALSE(updateRecord(dir.filePath("gone"), change));
    EXPECT_FALSE(changed);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{});
    // A callback that leaves the record untouched still counts as a change: the file is written
    // and the result is true.
    EXPECT_TRUE(updateRecord(dir.path(), change));
    EXPECT_TRUE(changed);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{".kelvora.json"});
}

// Windows, processes and an import's workers change one record at once:
// each change is made on the record as the one before left it.
TEST(SlideshowRecord, ChangesMadeAtOnceFromTwoProcessesAreNeverLost)
{
    constexpr int changes = 150;
    const char* const folderName = "KELVORA_TEST_RECORD_FOLDER";
    // Each change adds a caption of its own and counts itself in a shared one.
    const auto change = [](const QString& folder, const QString& writer, int index) {
        // The count is read and raised inside the callback, on the record as it stands under the
        // lock. Read outside, two writers could both see 7 and both write 8. A missing count reads
        // as an empty text, whose toInt is 0, so the first change writes 1.
        updateRecord(folder, [&](SlideshowRecord& record) {
            setCaption(record, QStringLiteral("%1-%2.jpg").arg(writer).arg(index), writer);
            setCaption(record, "compte", QString::number(record.captions.value("compte").toInt() + 1));
        });
    };
    // The child process runs this same test and takes this branch. It must return before the code
    // below, which would start another child and wait for it.
    if (inChildRun()) {
        for (int i = 0; i < changes; ++i)
            change(qEnvironmentVariable(folderName), "process", i);
        return;
    }
    QTemporaryDir dir;
    QProcessEnvironment environment;
    environment.insert(folderName, dir.path());
    // Ends the wait below if the child stops before its first caption, which would otherwise be
    // awaited for ever. It is atomic because one thread sets it while another reads it.
    std::atomic<bool> childEnded = false;
    ChildRun run;
    std::thread child([&] {
        run = runTestInChild({}, environment);
        childEnded = true;
    });
    // The threads start once the other process has, so that they overlap.
    while (!childEnded && !readRecord(dir.path()).captions.contains("process-0.jpg"))
        std::this_thread::yield();
    std::vector<std::thread> threads;
    // The writer's name is copied into each thread, because the loop variable is gone at the next
    // turn. The folder and the change are taken by reference and outlive the threads, which are
    // joined below.
    for (const QString writer : {"thread1", "thread2"})
        threads.emplace_back([&, writer] {
            for (int i = 0; i < changes; ++i)
                change(dir.path(), writer, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    // The thread fills "run", so it may be read only after this join.
    child.join();
    adoptChildOutcome(run);

    const SlideshowRecord record = readRecord(dir.path());
    // Three writers of 150 changes make 450. One overwritten update would leave the count short,
    // and the captions checked next tell whose change was lost.
    EXPECT_EQ(record.captions.value("compte"), QString::number(3 * changes));
    for (const QString writer : {"process", "thread1", "thread2"})
        for (int i = 0; i < changes; ++i)
            EXPECT_TRUE(record.captions.contains(QStringLiteral("%1-%2.jpg").arg(writer).arg(i)))
                << writer.toStdString() << " " << i;
    EXPECT_EQ(folderEntries(dir.path()), QStringList{".kelvora.json"});
}
