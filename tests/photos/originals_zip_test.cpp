/*
 * Packs a folder of originals into ZIP files and checks the result on disk, on success, on
 * refusal, on cancel and on failure. The fixture builds a temporary tree with a source folder and
 * an output folder; archives are read back through libzip and compared with the bytes of the
 * originals. The packing is given the stamp of the file it may replace, so tests take that stamp
 * first and can then disturb the folders from inside the progress callback. Listing the output
 * folder afterwards tells whether anything besides the finished archive stayed there.
 */
#include "photos/originals_zip.h"
#include "photos/report_lines.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The defaulted comparison covers name, compression method and content, so comparing two vectors
// of entries also checks their order and number.
struct Entry {
    QString name;
    zip_uint16_t method = 0;
    QByteArray bytes;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup when a comparison fails. It gives
// the size in place of the bytes, which would flood the message with picture data.
void PrintTo(const Entry& entry, std::ostream* out)
{
    *out << entry.name.toStdString() << " method " << entry.method << ", " << entry.bytes.size() << " bytes";
}

// The entries of an archive, read back by libzip after a consistency check.
std::vector<Entry> entriesOf(const QString& path)
{
    int code = 0;
    // With ZIP_CHECKCONS the open itself fails on an archive whose headers contradict each other,
    // so a malformed file throws here instead of giving entries to compare.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr)
        throw std::runtime_error("cannot open the archive, libzip error " + std::to_string(code));
    std::vector<Entry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // Sized from the uncompressed length, so that the single read below can fill it.
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // The name is copied into a QString here: `stat.name` points to memory of the archive,
        // which is freed once the loop is over.
        entries.push_back({QString::fromUtf8(stat.name), stat.comp_method, bytes});
    }
    // Closes without writing; the archive was opened read-only and has nothing to save.
    zip_discard(archive);
    return entries;
}

// A folder of originals: photos of several kinds, two with a GPS position,
// and what the ZIP must leave out.
class OriginalsZipTest : public testing::Test {
protected:
    void SetUp() override
    {
        originals = dir.filePath("originals");
        show = dir.filePath("show");
        QDir().mkpath(originals);
        QDir().mkpath(show);
        // One image with a position is saved under two names, hence the two photos with GPS that
        // the tests count.
        VipsImagePtr located = solidPicture(64, 48, red);
        attachBlob(located.get(), VIPS_META_EXIF_NAME, exifWithGps(Gps::position));
        savePicture(located.get(), originals + "/IMG_10.jpg");
        savePicture(located.get(), originals + "/été.png");
        savePicture(solidPicture(64, 48, blue).get(), originals + "/IMG_9.JPG");
        // No decoder accepts this content, yet it counts as a photo: the extension decides, and a
        // position that cannot be read must not stop the packing.
        writeBytes(originals + "/b.tif", "not really a picture: packed as it is");
        writeBytes(originals + "/notes.txt", "left out");
        writeBytes(originals + "/.hidden.jpg", "left out");
        // A folder with a photo's extension: choosing by name alone would take it for a fourth
        // JPEG.
        QDir(originals).mkdir("sub.jpg");
    }

    // The order is part of what is expected: case is ignored and numbers compare by value. Sorting
    // by bytes would give IMG_10.jpg, IMG_9.JPG, b.tif, été.png instead. The contents are read at
    // the time of the call, so the originals must still be in place.
    std::vector<Entry> expectedEntries() const
    {
        std::vector<Entry> entries;
        for (const char* name : {"b.tif", "été.png", "IMG_9.JPG", "IMG_10.jpg"})
            entries.push_back({name, ZIP_CM_STORE, readBytes(originals + "/" + name)});
        return entries;
    }

    // The stamp is taken as the call is made, so a file already there counts as replaceable. A
    // test that needs the file to change after its stamp was taken calls zipOriginals itself.
    OriginalsZip zip(const QString& name, const std::function<void(int, int)>& progress = [](int, int) {},
                     const std::function<bool()>& cancelled = [] { return false; })
    {
        // Whatever has the name now may go, as once the user agreed.
        return zipOriginals(originals, show, name, linkStampOf(QFile::encodeName(show + "/" + name)), progress,
                            cancelled);
    }

    // Deletes the whole tree with the fixture, which GoogleTest builds anew for each test.
    QTemporaryDir dir;
    QString originals, show;
};

} // namespace

TEST_F(OriginalsZipTest, PacksTheOriginalsByteForByteInNameOrder)
{
    // Four photos give a total of 8: steps 1 to 4 belong to the scan for positions, 5 to 8 to the
    // packing. Tests that act at a given step count on this numbering.
    std::vector<std::pair<int, int>> steps;
    const OriginalsZip result = zip("photos.zip", [&](int done, int count) { steps.emplace_back(done, count); });
    EXPECT_EQ(result.photos, 4);
    EXPECT_EQ(result.withGps, 2);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(entriesOf(show + "/photos.zip"), expectedEntries());
    EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"});
    // One step per photo scanned for its position, then one per photo packed.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}}));
    EXPECT_EQ(zipReport(show, "photos.zip", result),
              QStringList({"(*) Fichier ZIP créé: \"" + show +
                               "/photos.zip\" (4 photos, dont 2 avec une position GPS).",
                           ""}));
}

TEST_F(OriginalsZipTest, ReplacesAnEarlierFileWhateverItHolds)
{
    // Bytes that libzip could not open show that the new archive takes the place of the old file
    // and is not an update of it.
    writeBytes(show + "/photos.zip", "an earlier file, not even an archive");
    // No progress shown, no cancel asked.
    zipOriginals(originals, show, "photos.zip", linkStampOf(QFile::encodeName(show + "/photos.zip")), {}, {});
    EXPECT_EQ(entriesOf(show + "/photos.zip"), expectedEntries());
    EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"});
}

TEST_F(OriginalsZipTest, AFileThatTakesTheNameWhileTheArchiveIsWrittenStays)
{
    const QString path = show + "/photos.zip";
    const struct Case {
        const char* name;
        const char* before; // what has the name when the archive is asked for, if anything
    } cases[] = {{"a file where there was none", nullptr}, {"a file in place of the one to replace", "agreed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round leaves the other program's file here, and the first case needs the
        // name free.
        QFile::remove(path);
        if (c.before != nullptr)
            writeBytes(path, c.before);
        // When nothing has the name, this is the stamp of a missing file: the packing may then
        // create the archive but replace nothing.
        const FileStamp replaceable = linkStampOf(QFile::encodeName(path));
        // The other file comes as the last photo is packed.
        const auto meanwhile = [&](int done, int count) {
            // With a count of 8 this is step 7: three photos are packed and the name was free, or
            // held the agreed file, until now. The rename puts a different file there, where
            // writing to the existing one would have kept its identity.
            if (done == count - 1) {
                writeBytes(show + "/other", "another program's, meanwhile");
                ::rename(QFile::encodeName(show + "/other").constData(), QFile::encodeName(path).constData());
            }
        };
        EXPECT_EQ(errorOf([&] { zipOriginals(originals, show, "photos.zip", replaceable, meanwhile, {}); }),
                  "Unable to create file \"" + path + "\"");
        EXPECT_EQ(readBytes(path), "another program's, meanwhile");
        EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"}) << "the archive left under a hidden name";
    }
}

TEST_F(OriginalsZipTest, RefusesANameThatIsNotAPlainFileName)
{
    // Three groups: empty or dotted names, names with a separator of either kind, and names that
    // do not end in .zip, such as "photos.zip.jpg".
    for (const QString& name : QStringList{"", ".", "..", "a/b.zip", "../up.zip", "/root.zip", "a\\b.zip", "show/",
                                           "IMG_9.JPG", "photos", "photos.zip.jpg", "a..b"}) {
        EXPECT_EQ(errorOf([&] { zip(name); }), "Nom de fichier ZIP invalide: \"" + name + "\"") << name.toStdString();
        EXPECT_EQ(errorOf([&] { checkZipName(name); }), "Nom de fichier ZIP invalide: \"" + name + "\"");
    }
    // Both levels are listed, since "../up.zip" would have landed beside the two folders and not
    // in the output folder.
    EXPECT_TRUE(folderEntries(show).isEmpty());
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"originals", "show"}));
    for (const QString& name : QStringList{"photos.zip", "Mes photos (été).zip", "..zip", "PHOTOS.ZIP", "a.Zip"})
        EXPECT_EQ(errorOf([&] { checkZipName(name); }), "") << name.toStdString();
}

TEST_F(OriginalsZipTest, NeverReplacesAnOriginal)
{
    // The slideshow folder holds the originals: an archive named like one
    // of them, through a link or a second name, would replace the photo.
    const QString photo = originals + "/IMG_10.jpg";
    const QByteArray before = readBytes(photo);
    ASSERT_TRUE(QFile::link(photo, originals + "/linked.zip"));
    // A hard link is no symbolic link and has a name of its own; only the identity of the file
    // tells that it is the photo.
    ASSERT_EQ(::link(QFile::encodeName(photo).constData(), QFile::encodeName(originals + "/second.zip").constData()), 0);
    for (const QString name : {"linked.zip", "second.zip", "IMG_10.jpg"})
        EXPECT_EQ(errorOf([&] { zipOriginals(originals, originals, name, {}, {}, {}); }),
                  "Nom de fichier ZIP invalide: \"" + name + "\"");
    EXPECT_EQ(readBytes(photo), before);
    EXPECT_TRUE(QFileInfo(originals + "/linked.zip").isSymLink());
    // A free name in the same folder is accepted, with an empty stamp as there is nothing to
    // replace. The two .zip names made above do not count as photos, so the entries are the usual
    // four.
    zipOriginals(originals, originals, "photos.zip", {}, {}, {});
    EXPECT_EQ(entriesOf(originals + "/photos.zip"), expectedEntries());
}

TEST_F(OriginalsZipTest, NamesThatAreNotUtf8ArePackedUnderTheirReadableName)
{
    // These are raw Latin-1 bytes, which a QString path would turn into UTF-8. The file is
    // therefore written under a plain name and renamed through the system call.
    const QByteArray latin1 = QFile::encodeName(originals) + "/\xe9t\xe9.jpg";
    writeBytes(originals + "/tmp", "latin-1 named");
    ASSERT_EQ(::rename(QFile::encodeName(originals + "/tmp").constData(), latin1.constData()), 0);
    const OriginalsZip result = zip("photos.zip");
    EXPECT_EQ(result.photos, 5);
    std::vector<Entry> expected = expectedEntries();
    // Position 1 is after b.tif and before été.png: the stems read the same, and .jpg sorts before
    // .png.
    expected.insert(expected.begin() + 1, {"été.jpg", ZIP_CM_STORE, "latin-1 named"});
    EXPECT_EQ(entriesOf(show + "/photos.zip"), expected);
}

TEST_F(OriginalsZipTest, CancelLeavesTheEarlierArchiveAsItWas)
{
    zip("photos.zip");
    const QByteArray earlier = readBytes(show + "/photos.zip");
    // With a fifth photo, a new archive could not equal the earlier one, so equal bytes below
    // prove that the old file stayed.
    writeBytes(originals + "/IMG_11.jpg", "one more");
    // Cancelled before anything is written, and once the first photo is packed.
    for (int stopAfter : {0, 1}) {
        SCOPED_TRACE(stopAfter);
        // Shared by the two callbacks: progress stores the step and cancel compares it. With
        // `stopAfter` 0 the first question is already answered yes; with 1, a step must have been
        // reported before.
        int done = 0;
        const OriginalsZip result = zip(
            "photos.zip", [&](int packed, int) { done = packed; }, [&] { return done >= stopAfter; });
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(readBytes(show + "/photos.zip"), earlier);
        EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"});
    }
    // The same without an earlier archive: the name must stay free.
    const OriginalsZip fresh = zip("fresh.zip", [](int, int) {}, [] { return true; });
    EXPECT_TRUE(fresh.cancelled);
    EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"});
}

TEST_F(OriginalsZipTest, FailureLeavesNoPartialFile)
{
    zip("photos.zip");
    const QByteArray earlier = readBytes(show + "/photos.zip");
    // An original that vanishes while the archive is written.
    const QString vanishing = originals + "/IMG_9.JPG";
    // Step 5 comes after the four scan steps and the first packed photo. IMG_9.JPG is third in
    // order, so it passed the scan but is not packed yet when it disappears.
    EXPECT_EQ(errorOf([&] { zip("photos.zip", [&](int done, int) {
                  if (done == 5) // the first photo packed
                      QFile::remove(vanishing);
              }); }),
              "Unable to open file \"" + vanishing + "\"");
    EXPECT_EQ(readBytes(show + "/photos.zip"), earlier);
    EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"});

    EXPECT_EQ(errorOf([&] { zipOriginals(originals, dir.filePath("missing"), "photos.zip", {}, {}, {}); }),
              "Unable to create file \"" + dir.filePath("missing") + "/photos.zip\"");
    EXPECT_EQ(errorOf([&] { zipOriginals(originals, "", "photos.zip", {}, {}, {}); }),
              "Unable to create file \"/photos.zip\"");
    // The output folder serves as the source here; it holds only photos.zip, hence no photo.
    EXPECT_EQ(errorOf([&] { zipOriginals(show, show, "empty.zip", {}, {}, {}); }),
              "Aucune photo à importer dans \"" + show + "\"");
    EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"});
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"originals", "show"}));
}

TEST_F(OriginalsZipTest, TheArchiveIsKnownByTheStampOfTheFileWrittenAndKeepsAnEarlierMode)
{
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QString path = show + "/photos.zip";
    const auto modeOf = [&] {
        struct stat status {};
        // Keeps the permission bits and drops the file type; 0 stands for a file that cannot be
        // examined.
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    };
    const OriginalsZip first = zip("photos.zip");
    EXPECT_TRUE(first.written.isSameFile(linkStampOf(QFile::encodeName(path))));
    EXPECT_EQ(modeOf(), 0666 & ~mask);

    // Differs from what a new file gets under a common mask, for instance 0644 with 022, so
    // finding 0640 again means that the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const OriginalsZip second = zip("photos.zip");
    EXPECT_TRUE(second.written.isSameFile(linkStampOf(QFile::encodeName(path))));
    EXPECT_FALSE(first.written.isSameFile(second.written)) << "the second archive is another file";
    EXPECT_EQ(modeOf(), 0640);
    // A cancelled run reports no file as written, although the earlier archive is still there.
    EXPECT_FALSE(zip("photos.zip", [](int, int) {}, [] { return true; }).written.exists());
    EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"});
}

TEST_F(OriginalsZipTest, OnlyTheArchiveItWroteIsReplacedWithoutAsking)
{
    const QString path = show + "/photos.zip";
    struct Case {
        const char* name;
        // Runs after the archive is written and its stamp recorded, so each case is a change the
        // record does not know about.
        std::function<void()> make; // what then holds the name
        bool taken;
    };
    const Case cases[] = {
        {"the archive it wrote", [] {}, false},
        {"no file", [&] { QFile::remove(path); }, false},
        {"a file of the user's", [&] { writeBytes(path, "the user's own"); }, true},
        {"a copy of the archive put in its place",
         [&] {
             // The bytes are the same but the file is another one, which must be enough to count
             // as taken.
             QFile::copy(path, show + "/copy.zip");
             ::rename(QFile::encodeName(show + "/copy.zip").constData(), QFile::encodeName(path).constData());
         },
         true},
        {"a link to the archive", [&] {
             ::rename(QFile::encodeName(path).constData(), QFile::encodeName(show + "/kept.zip").constData());
             // The link leads to the very archive of the record, but the name itself now belongs
             // to the link.
             QFile::link(show + "/kept.zip", path);
         },
         true},
    };
    SlideshowRecord record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round packs again over what the last one left and records the new stamp, so the
        // cases do not depend on each other.
        record.archives["photos.zip"] =
            zipOriginals(originals, show, "photos.zip", linkStampOf(QFile::encodeName(path)), {}, {}).written;
        c.make();
        EXPECT_EQ(zipNameTakenByAnotherFile(show, "photos.zip", record), c.taken);
        // A record that holds no archive knows none as the program's.
        EXPECT_EQ(zipNameTakenByAnotherFile(show, "photos.zip", SlideshowRecord{}),
                  linkStampOf(QFile::encodeName(path)).exists());
        QFile::remove(show + "/kept.zip");
    }
    // Without a folder the answer is no, even for a name the record holds.
    EXPECT_FALSE(zipNameTakenByAnotherFile("", "photos.zip", record));
}
