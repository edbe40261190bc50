#include "record/slideshow_record.h"

#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

constexpr int recordVersion = 1;

FileStamp stampOf(const struct stat& status)
{
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// Nanoseconds do not fit a JSON number exactly (a double), so times are text.
QJsonObject stampJson(const FileStamp& stamp)
{
    return {{"size", QString::number(stamp.size)}, {"modified", QString::number(stamp.modified)}};
}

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

    static qint64 number(const QJsonObject& object, const char* key)
    {
        bool ok = false;
        const qint64 value = text(object, key).toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("« %1 » n'est pas un nombre").arg(QLatin1String(key)));
        return value;
    }

    static FileStamp stamp(const QJsonValue& value, const char* what)
    {
        const QJsonObject object = Reader::object(value, what);
        return {number(object, "size"), number(object, "modified")};
    }
};

const QStringList imageKeys{"original", "originalBytes", "source", "box", "conversion", "written"};

ImportedImage imageFromJson(const QJsonObject& json)
{
    ImportedImage image;
    image.original = Reader::text(json, "original");
    image.originalFileName =
        json.contains("originalBytes") ? QByteArray::fromHex(Reader::text(json, "originalBytes").toLatin1())
                                       : image.original.toUtf8();
    image.source = Reader::stamp(json.value("source"), "source");
    const QJsonArray box = json.value("box").toArray();
    if (box.size() != 2 || !box[0].isDouble() || !box[1].isDouble())
        Reader::fail(QStringLiteral("« box » n'est pas une taille"));
    image.box = QSize(box[0].toInt(), box[1].toInt());
    image.conversion = Reader::text(json, "conversion");
    if (json.contains("written"))
        image.written = Reader::stamp(json.value("written"), "written");
    image.more = json;
    for (const QString& key : imageKeys)
        image.more.remove(key);
    return image;
}

QJsonObject imageJson(const ImportedImage& image)
{
    QJsonObject json = image.more;
    json.insert("original", image.original);
    if (image.originalFileName != image.original.toUtf8())
        json.insert("originalBytes", QString::fromLatin1(image.originalFileName.toHex()));
    json.insert("source", stampJson(image.source));
    json.insert("box", QJsonArray{image.box.width(), image.box.height()});
    json.insert("conversion", image.conversion);
    if (image.written.exists())
        json.insert("written", stampJson(image.written));
    return json;
}

} // namespace

FileStamp linkStampOf(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 ? stampOf(status) : FileStamp{};
}

FileStamp fileStampOf(const QByteArray& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 ? stampOf(status) : FileStamp{};
}

QByteArray SlideshowRecord::toJson() const
{
    QJsonObject json = more;
    json.insert("version", recordVersion);
    QJsonObject images;
    for (auto image = imported.begin(); image != imported.end(); ++image)
        images.insert(image.key(), imageJson(image.value()));
    json.insert("imported", images);
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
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
    record.more = root;
    record.more.remove("version");
    record.more.remove("imported");
    const QJsonObject images = root.contains("imported") ? Reader::object(root.value("imported"), "imported")
                                                         : QJsonObject();
    for (auto image = images.begin(); image != images.end(); ++image) {
        // A name that would lead out of the image folder is no name the import wrote.
        if (image.key().isEmpty() || image.key().contains(u'/') || image.key() == u"." || image.key() == u"..")
            Reader::fail(QStringLiteral("nom d'image invalide: \"%1\"").arg(image.key()));
        record.imported.insert(image.key(), imageFromJson(Reader::object(image.value(), "imported")));
    }
    return record;
}

QString recordPath(const QString& slideshowFolder)
{
    return joinPath(slideshowFolder, QStringLiteral(".kelvora.json"));
}

SlideshowRecord readRecord(const QString& slideshowFolder)
{
    if (slideshowFolder.isEmpty())
        return {};
    const QString path = recordPath(slideshowFolder);
    QFile file(path);
    if (!file.exists())
        return {};
    const auto unreadable = [&](const QString& reason) {
        return Error(QStringLiteral("Fichier du diaporama illisible: \"%1\" (%2)").arg(path, reason));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(QStringLiteral("lecture impossible"));
    try {
        return SlideshowRecord::fromJson(file.readAll());
    } catch (const Error& error) {
        throw unreadable(error.message());
    }
}

void writeRecord(const QString& slideshowFolder, const SlideshowRecord& record)
{
    replaceFile(slideshowFilePath(slideshowFolder, QStringLiteral(".kelvora.json")), record.toJson());
}
