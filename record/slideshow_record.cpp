/*
 * Turns a slideshow's record into JSON and back, and reads, changes and replaces it on disk.
 * Loading runs from readRecord() through SlideshowRecord::fromJson() to one helper for each part;
 * a malformed value throws through Reader, and readRecord() rethrows it as UnreadableRecord, or
 * else lays the import journal over the result. Saving runs the other way: toJson() starts from
 * the unknown keys kept in `more` and sets the known ones over them. updateRecord() joins both
 * halves under RecordLock. A new key therefore needs its reader, its writer and its place among
 * the known keys changed together.
 */
#include "record/slideshow_record.h"

#include "folder/slideshow_folder.h"
#include "record/import_journal.h"
#include "record/record_lock.h"
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Written into each record by toJson(). fromJson() does not compare with it: it takes any number
// from 1 up, so a record marked 2 is still read and its unknown keys kept.
constexpr int recordVersion = 1;

// Works for lstat() and stat() results alike. Seconds are widened to qint64 before they are
// multiplied: 2 s and 5 ns give 2000000005, and present-day times, near 1.8e18, stay well below
// the limit of about 9.2e18.
FileStamp stampOf(const struct stat& status)
{
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// Nanoseconds do not fit a JSON number exactly (a double), so times are text.
QJsonObject stampJson(const FileStamp& stamp)
{
    return {{"size", QString::number(stamp.size)}, {"modified", QString::number(stamp.modified)}};
}

// Typed access to JSON values for the parsing helpers below. Each function returns a value of the
// wanted type or throws Error with a French reason, so the helpers need no error paths of their
// own. The key goes into the message to show which value was wrong.
class Reader {
public:
    [[noreturn]] static void fail(const QString& reason) { throw Error(reason); }

    static QJsonObject object(const QJsonValue& value, const char* what)
    {
        if (!value.isObject())
            fail(QStringLiteral("« %1 » n'est pas un objet").arg(QLatin1String(what)));
        return value.toObject();
    }

    static QString text(const QJsonObject& object, const char* key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            fail(QStringLiteral("« %1 » manque ou n'est pas un texte").arg(QLatin1String(key)));
        return value.toString();
    }

    // Reads the text form stampJson() writes, so a bare JSON number is refused by text() before
    // any conversion. Text that is not wholly a 64-bit integer, such as "12a" or an empty one,
    // fails as well.
    static qint64 number(const QJsonObject& object, const char* key)
    {
        bool ok = false;
        const qint64 value = text(object, key).toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("« %1 » n'est pas un nombre").arg(QLatin1String(key)));
        return value;
    }

    // `what` only names the object in the message; the keys inside it are fixed. A negative size
    // is accepted and gives a stamp whose exists() is false.
    static FileStamp stamp(const QJsonValue& value, const char* what)
    {
        const QJsonObject object = Reader::object(value, what);
        return {number(object, "size"), number(object, "modified")};
    }
};

// What a later version added to an object: its keys but `known`.
QJsonObject withoutKeys(QJsonObject json, const QStringList& known)
{
    // `json` is the function's own copy, so the caller's object keeps its keys.
    for (const QString& key : known)
        json.remove(key);
    return json;
}

// Keys listed here never reach `more`. That matters most for the ones imageJson() writes only
// sometimes: if "double" were missing from the list, an old stamp would stay in `more` and be
// written again after doubleWritten was cleared.
const QStringList imageKeys{"original", "originalBytes", "source", "box", "conversion", "written", "double"};

ImportedImage imageFromJson(const QJsonObject& json)
{
    ImportedImage image;
    image.original = Reader::text(json, "original");
    // "originalBytes" is there only when the file name's bytes are not the UTF-8 of the readable
    // name. A name stored as the single byte E9, for instance, is kept as "e9"; without the key,
    // the bytes are derived from "original".
    image.originalFileName =
        json.contains("originalBytes") ? QByteArray::fromHex(Reader::text(json, "originalBytes").toLatin1())
                                       : image.original.toUtf8();
    image.source = Reader::stamp(json.value("source"), "source");
    // toArray() gives an empty array for a missing or mistyped "box", so the size test refuses
    // these cases too.
    const QJsonArray box = json.value("box").toArray();
    if (box.size() != 2 || !box[0].isDouble() || !box[1].isDouble())
        Reader::fail(QStringLiteral("« box » n'est pas une taille"));
    image.box = QSize(box[0].toInt(), box[1].toInt());
    image.conversion = Reader::text(json, "conversion");
    // Absent stamps are no error: the field keeps its default size of -1, and exists() answers
    // false.
    if (json.contains("written"))
        image.written = Reader::stamp(json.value("written"), "written");
    if (json.contains("double"))
        image.doubleWritten = Reader::stamp(json.value("double"), "double");
    image.more = withoutKeys(json, imageKeys);
    return image;
}

QJsonObject imageJson(const ImportedImage& image)
{
    // The unknown keys go in first, so that a known key set below wins should both hold the same
    // name.
    QJsonObject json = image.more;
    json.insert("original", image.original);
    if (image.originalFileName != image.original.toUtf8())
        json.insert("originalBytes", QString::fromLatin1(image.originalFileName.toHex()));
    json.insert("source", stampJson(image.source));
    json.insert("box", QJsonArray{image.box.width(), image.box.height()});
    json.insert("conversion", image.conversion);
    if (image.written.exists())
        json.insert("written", stampJson(image.written));
    if (image.doubleWritten.exists())
        json.insert("double", stampJson(image.doubleWritten));
    return json;
}

// Must name each key fieldsJson() writes. One left out would be taken for a later version's and
// kept in the record's `more`; for "presentation" and "publicAddress", which are not always
// written, the stale value would then come back after the user reset it.
const QStringList fieldKeys{"title",           "subtitle", "mode",   "zip",  "zipName",
                            "signature",       "comments", "displayTime",   "originalsFolder",
                            "protocol",        "server",   "port",   "user", "remoteFolder",
                            "rememberPassword", "clearFtpAccepted", "presentation",
                            "publicAddress"};

SlideshowFields fieldsFromJson(const QJsonObject& json)
{
    // A fraction such as 1.5 passes the isDouble() test, but toInt() then gives 0, the first
    // choice, since it converts only whole numbers.
    const auto index = [&](const char* key) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isDouble())
            Reader::fail(QStringLiteral("« %1 » n'est pas un nombre").arg(QLatin1String(key)));
        return value.toInt();
    };
    // The publication's settings came later: a record written before them
    // has none, and gets the window's defaults.
    const auto later = [&](const char* key, auto read, auto fallback) {
        // Only absence is forgiven: a key that is there with the wrong type still makes `read`
        // fail. `fallback` must have the type `read` returns, as both are branches of one
        // expression.
        return json.contains(QLatin1String(key)) ? read(key) : fallback;
    };
    const auto text = [&](const char* key) { return Reader::text(json, key); };
    const auto tick = [&](const char* key) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isBool())
            Reader::fail(QStringLiteral("« %1 » n'est ni vrai ni faux").arg(QLatin1String(key)));
        return value.toBool();
    };
    SlideshowFields fields;
    fields.title = text("title");
    fields.subtitle = text("subtitle");
    fields.zipName = text("zipName");
    fields.signature = text("signature");
    fields.displayTime = text("displayTime");
    fields.originalsFolder = text("originalsFolder");
    fields.mode = index("mode");
    fields.zip = index("zip");
    fields.comments = index("comments");
    fields.protocol = later("protocol", index, 0);
    fields.server = later("server", text, QString());
    fields.port = later("port", text, QString());
    fields.user = later("user", text, QString());
    fields.remoteFolder = later("remoteFolder", text, QString());
    fields.rememberPassword = later("rememberPassword", tick, false);
    fields.clearFtpAccepted = later("clearFtpAccepted", tick, false);
    fields.presentation = later("presentation", index, 0);
    fields.publicAddress = later("publicAddress", text, QString());
    return fields;
}

// `json` comes in holding the keys of "fields" this program does not know, and goes out with the
// known ones set over them.
QJsonObject fieldsJson(const SlideshowFields& fields, QJsonObject json)
{
    json.insert("title", fields.title);
    json.insert("subtitle", fields.subtitle);
    json.insert("zipName", fields.zipName);
    json.insert("signature", fields.signature);
    json.insert("displayTime", fields.displayTime);
    json.insert("originalsFolder", fields.originalsFolder);
    json.insert("mode", fields.mode);
    json.insert("zip", fields.zip);
    json.insert("comments", fields.comments);
    json.insert("protocol", fields.protocol);
    json.insert("server", fields.server);
    json.insert("port", fields.port);
    json.insert("user", fields.user);
    json.insert("remoteFolder", fields.remoteFolder);
    json.insert("rememberPassword", fields.rememberPassword);
    json.insert("clearFtpAccepted", fields.clearFtpAccepted);
    // Left out when 0 or empty, which is just what fieldsFromJson() falls back to for an absent
    // key, so nothing is lost on the way back.
    if (fields.presentation != 0)
        json.insert("presentation", fields.presentation);
    if (!fields.publicAddress.isEmpty())
        json.insert("publicAddress", fields.publicAddress);
    return json;
}

const QStringList publicationKeys{"protocol", "server", "port", "user", "folder", "files", "left"};

// A path below the slideshow folder that leads nowhere else.
bool isSlideshowPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    // split() keeps empty parts, so "a//b" and "a/" are refused along with "../a", while "a/b.jpg"
    // passes.
    const QStringList parts = path.split(u'/');
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString& part) { return part.isEmpty() || part == u"." || part == u".."; });
}

Publication publicationFromJson(const QJsonObject& json)
{
    // The values follow the order in which Publication declares its members. The first five are
    // all QString, so swapping two of them, here or in the struct, would compile and silently mix
    // them up.
    Publication publication{Reader::text(json, "protocol"), Reader::text(json, "server"), Reader::text(json, "port"),
                            Reader::text(json, "user"), Reader::text(json, "folder"), {}, {}};
    const QJsonObject files = Reader::object(json.value("files"), "files");
    for (auto file = files.begin(); file != files.end(); ++file) {
        if (!isSlideshowPath(file.key()))
            Reader::fail(QStringLiteral("fichier publié invalide: \"%1\"").arg(file.key()));
        const QJsonObject digest = Reader::object(file.value(), "files");
        const QByteArray sha256 = QByteArray::fromHex(Reader::text(digest, "sha256").toLatin1());
        // 32 bytes, that is 64 hexadecimal digits. fromHex() skips characters that are not digits
        // instead of failing, so this length test is what catches a damaged digest.
        if (sha256.size() != 32)
            Reader::fail(QStringLiteral("« sha256 » n'est pas une empreinte"));
        // "serverTime" and "localModified" are optional: without them the entry gets an empty text
        // and 0, where a missing "size" or "sha256" fails the whole record.
        publication.files.insert(file.key(), {Reader::number(digest, "size"), sha256,
                                              digest.value("serverTime").toString(),
                                              digest.value("localModified").toString().toLongLong()});
    }
    // These paths are not put through isSlideshowPath(), as they may rightly begin with "../". A
    // missing "left" gives an empty list.
    for (const QJsonValue& path : json.value("left").toArray()) {
        if (!path.isString())
            Reader::fail(QStringLiteral("« left » ne contient pas que des textes"));
        publication.left.append(path.toString());
    }
    publication.more = withoutKeys(json, publicationKeys);
    return publication;
}

QJsonObject publicationJson(const Publication& publication)
{
    QJsonObject json = publication.more;
    json.insert("protocol", publication.protocol);
    json.insert("server", publication.server);
    json.insert("port", publication.port);
    json.insert("user", publication.user);
    json.insert("folder", publication.folder);
    QJsonObject files;
    for (auto file = publication.files.begin(); file != publication.files.end(); ++file)
        files.insert(file.key(), QJsonObject{{"size", QString::number(file->size)},
                                             {"sha256", QString::fromLatin1(file->sha256.toHex())},
                                             {"serverTime", file->serverTime},
                                             {"localModified", QString::number(file->localModified)}});
    json.insert("files", files);
    // Omitted when empty, which publicationFromJson() reads back as an empty list.
    if (!publication.left.isEmpty())
        json.insert("left", QJsonArray::fromStringList(publication.left));
    return json;
}

// A name of a file in one folder, leading nowhere else.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

// A photo page of the modern presentation, or one of its thumbnails.
bool isModernFile(const QString& path)
{
    // A thumbnail must lie directly in its folder: what follows the slash has to be a plain name,
    // so neither the bare folder with its slash nor a path one level deeper passes.
    const QString thumbnails = thumbnailFolderName + u'/';
    return isPlainName(path) || (path.startsWith(thumbnails) && isPlainName(path.mid(thumbnails.size())));
}

QJsonObject stampsJson(const QMap<QString, FileStamp>& stamps)
{
    QJsonObject json;
    for (auto stamp = stamps.begin(); stamp != stamps.end(); ++stamp)
        json.insert(stamp.key(), stampJson(stamp.value()));
    return json;
}

// The files `key` names with their stamps, each a path `valid` accepts,
// else the record fails with `invalid` and the path.
QMap<QString, FileStamp> stampsFromJson(const QJsonObject& root, const char* key, bool (*valid)(const QString&),
                                        const char* invalid)
{
    QMap<QString, FileStamp> stamps;
    // An absent key means no files, as toJson() omits empty maps. A key that is present must be an
    // object, or the record is refused.
    if (!root.contains(QLatin1String(key)))
        return stamps;
    const QJsonObject files = Reader::object(root.value(QLatin1String(key)), key);
    for (auto file = files.begin(); file != files.end(); ++file) {
        if (!valid(file.key()))
            Reader::fail(QStringLiteral("%1: \"%2\"").arg(QString::fromUtf8(invalid), file.key()));
        stamps.insert(file.key(), Reader::stamp(file.value(), key));
    }
    return stamps;
}

} // namespace

// On failure the default stamp comes back, whatever the reason: a file that cannot be examined
// looks the same as one that does not exist.
FileStamp linkStampOf(const QByteArray& path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return {};
    return stampOf(status);
}

// For a symbolic link whose target is gone this gives the stamp of no file, while linkStampOf()
// still gives that of the link itself.
FileStamp fileStampOf(const QByteArray& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 ? stampOf(status) : FileStamp{};
}

QByteArray SlideshowRecord::toJson(QJsonDocument::JsonFormat format) const
{
    // Starts from the unknown keys of the root; the inserts below replace any of the same name.
    QJsonObject json = more;
    json.insert("version", recordVersion);
    QJsonObject images;
    for (auto image = imported.begin(); image != imported.end(); ++image)
        images.insert(image.key(), imageJson(image.value()));
    json.insert("imported", images);
    QJsonObject texts;
    for (auto caption = captions.begin(); caption != captions.end(); ++caption)
        texts.insert(caption.key(), caption.value());
    json.insert("captions", texts);
    if (!archives.isEmpty())
        json.insert("archives", stampsJson(archives));
    if (!modernFiles.isEmpty())
        json.insert("modernFiles", stampsJson(modernFiles));
    // The unknown keys inside "fields" wait in `more` under that same name. They are passed in to
    // be merged, because this insert replaces the whole object.
    if (fields)
        json.insert("fields", fieldsJson(*fields, more.value("fields").toObject()));
    if (publication)
        json.insert("publication", publicationJson(*publication));
    return QJsonDocument(json).toJson(format);
}

SlideshowRecord SlideshowRecord::fromJson(const QByteArray& json)
{
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parsed);
    if (parsed.error != QJsonParseError::NoError)
        Reader::fail(QStringLiteral("JSON invalide à l'octet %1").arg(parsed.offset));
    if (!document.isObject())
        Reader::fail(QStringLiteral("le fichier n'est pas un objet JSON"));
    const QJsonObject root = document.object();
    const QJsonValue version = root.value("version");
    if (!version.isDouble() || version.toDouble() < 1)
        Reader::fail(QStringLiteral("« version » manque ou n'est pas un nombre"));

    SlideshowRecord record;
    // Takes the whole root, then drops each part as it is understood, so that what remains is what
    // this program does not know.
    record.more = root;
    record.more.remove("version");
    record.more.remove("imported");
    record.more.remove("captions");
    record.more.remove("archives");
    record.more.remove("modernFiles");
    if (root.contains("fields")) {
        const QJsonObject fields = Reader::object(root.value("fields"), "fields");
        record.fields = fieldsFromJson(fields);
        // If "fields" holds "title" and an unknown "theme", `more` keeps {"fields": {"theme":
        // ...}} and toJson() joins the two again. With nothing unknown the key goes altogether.
        const QJsonObject unknown = withoutKeys(fields, fieldKeys);
        if (unknown.isEmpty())
            record.more.remove("fields");
        else
            record.more.insert("fields", unknown);
    }
    if (root.contains("publication")) {
        record.publication = publicationFromJson(Reader::object(root.value("publication"), "publication"));
        record.more.remove("publication");
    }
    const QJsonObject captions = root.contains("captions") ? Reader::object(root.value("captions"), "captions")
                                                           : QJsonObject();
    for (auto caption = captions.begin(); caption != captions.end(); ++caption) {
        if (!isPlainName(caption.key()) || !caption.value().isString())
            Reader::fail(QStringLiteral("légende invalide: \"%1\"").arg(caption.key()));
        // Goes through setCaption() so that a blank caption in the file is dropped, keeping the
        // rule that the map holds none. The image need not be among the imported ones.
        setCaption(record, caption.key(), caption.value().toString());
    }
    const QJsonObject images = root.contains("imported") ? Reader::object(root.value("imported"), "imported")
                                                         : QJsonObject();
    for (auto image = images.begin(); image != images.end(); ++image) {
        // A name that would lead out of the image folder is no name the import wrote.
        if (!isPlainName(image.key()))
            Reader::fail(QStringLiteral("nom d'image invalide: \"%1\"").arg(image.key()));
        record.imported.insert(image.key(), imageFromJson(Reader::object(image.value(), "imported")));
    }
    record.archives = stampsFromJson(root, "archives", isPlainName, "nom de fichier ZIP invalide");
    record.modernFiles = stampsFromJson(root, "modernFiles", isModernFile, "fichier de la visionneuse invalide");
    return record;
}

QString recordPath(const QString& slideshowFolder)
{
    return joinPath(slideshowFolder, recordFileName);
}

// Takes no lock, so updateRecord() can call it while holding one. Were the journal read second,
// another process could fold it into the record and remove it between the two reads, and its
// images would be missing from both.
SlideshowRecord readRecord(const QString& slideshowFolder)
{
    if (slideshowFolder.isEmpty())
        return {};
    // The journal first: one folded into the record in between is then only
    // applied once more to a record that holds it already.
    const QByteArray journal = readJournal(slideshowFolder);
    SlideshowRecord record;
    const QString path = recordPath(slideshowFolder);
    QFile file(path);
    // No record file is not an error: the journal is still applied below, which matters when an
    // import noted images before any record was written.
    if (file.exists()) {
        const auto unreadable = [&](const QString& reason) {
            return UnreadableRecord(QStringLiteral("Fichier du diaporama illisible: \"%1\" (%2)").arg(path, reason));
        };
        if (!file.open(QIODevice::ReadOnly))
            throw unreadable(QStringLiteral("lecture impossible"));
        try {
            record = SlideshowRecord::fromJson(file.readAll());
        } catch (const Error& error) {
            throw unreadable(error.message());
        }
    }
    applyJournal(journal, record);
    return record;
}

// Neither locks nor touches the journal. Lines still in the journal are applied over this record
// at the next readRecord(), so a caller that replaces the record by itself must reckon with them.
void writeRecord(const QString& slideshowFolder, const SlideshowRecord& record)
{
    replaceFile(slideshowFilePath(slideshowFolder, recordFileName), record.toJson());
}

void setCaption(SlideshowRecord& record, const QString& image, const QString& caption)
{
    // Trimming serves only the test: " Lac " is stored with its spaces, while "  " removes the
    // entry.
    if (caption.trimmed().isEmpty())
        record.captions.remove(image);
    else
        record.captions.insert(image, caption);
}

bool updateRecord(const QString& slideshowFolder, const std::function<void(SlideshowRecord&)>& change)
{
    if (slideshowFolder.isEmpty() || !QFileInfo(slideshowFolder).isDir())
        return false;
    // A named local declared first, so it is destroyed last and the lock covers all steps from the
    // read to the removal of the journal. An unnamed temporary would let go at once.
    const RecordLock lock(slideshowFolder);
    // Already includes the journal's notes, so `change` sees the images an import has just put in
    // place and the write below saves them.
    SlideshowRecord record = readRecord(slideshowFolder);
    change(record);
    writeRecord(slideshowFolder, record);
    // Only after the write has succeeded: if writeRecord() throws, the journal stays and its notes
    // are not lost. The lock is still held, so no note made under it can slip in between the read
    // and this removal.
    removeJournal(slideshowFolder);
    return true;
}
