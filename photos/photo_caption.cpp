#include "photos/photo_caption.h"

#include "photos/file_bytes.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringDecoder>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {

// A caption is a few lines; a bigger text file beside a photo is not one
// to hold in memory whole.
constexpr qsizetype maxSidecarBytes = 64 * 1024;

bool isBlank(QChar c)
{
    return c.isSpace() || c.unicode() == 0;
}

QString trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// What a source holds, as the caption it gives: line breaks as LF, no
// white space or NUL around it, no longer than a caption may be.
QString cleaned(QString text)
{
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text = trimmed(text);
    if (text.size() > maxCaptionLength) {
        // Half of a character would be no character at all.
        const bool splitsPair = text[maxCaptionLength - 1].isHighSurrogate();
        text.truncate(maxCaptionLength - (splitsPair ? 1 : 0));
    }
    return text;
}

// A C string's text: what comes before its first NUL, once the NULs that
// pad some writers' fields in front of it are passed.
QByteArrayView untilNul(QByteArrayView bytes)
{
    qsizetype begin = 0;
    while (begin < bytes.size() && bytes[begin] == '\0')
        ++begin;
    const qsizetype nul = bytes.indexOf('\0', begin);
    return bytes.sliced(begin, (nul < 0 ? bytes.size() : nul) - begin);
}

// Texts that name no character set are UTF-8 when they can be, otherwise
// the Latin-1 of older software.
QString utf8OrLatin1(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

// A cut at a fixed length may fall inside a UTF-8 sequence: the part of it
// that is there goes, so that the rest still reads as UTF-8.
QByteArrayView withoutCutSequence(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = quint8(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? bytes.first(bytes.size() - back) : bytes;
    }
    return bytes;
}

// UCS-2 up to its first NUL; a byte order mark, when there is one, says
// the order better than the writer's declared one.
QString ucs2(QByteArrayView bytes, bool littleEndian)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        littleEndian = bytes[0] == '\xFF';
        bytes = bytes.sliced(2);
    }
    bytes.truncate(bytes.size() & ~qsizetype(1));
    for (qsizetype at = 0; at < bytes.size(); at += 2)
        if (bytes[at] == '\0' && bytes[at + 1] == '\0') {
            bytes.truncate(at);
            break;
        }
    QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

// EXIF's "JIS" code is written in practice as ISO-2022-JP when it carries
// escapes, as Shift_JIS otherwise; without a codec for them, or when they
// fail, the text is read as any other undeclared one.
QString japanese(QByteArrayView bytes)
{
    QStringDecoder decoder(bytes.contains('\x1B') ? "ISO-2022-JP" : "Shift_JIS", QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) {
        const QString text = decoder(bytes);
        if (!decoder.hasError())
            return text;
    }
    return utf8OrLatin1(bytes);
}

// An EXIF UserComment: an 8-byte character code, then the text.
QString userComment(QByteArrayView bytes, bool littleEndian)
{
    if (bytes.size() < 8)
        return utf8OrLatin1(untilNul(bytes));
    const QByteArrayView code = bytes.first(8), text = bytes.sliced(8);
    if (code.startsWith("UNICODE"))
        return ucs2(text, littleEndian);
    if (code.startsWith("JIS"))
        return japanese(untilNul(text));
    if (code.startsWith("ASCII") || code == QByteArrayView("\0\0\0\0\0\0\0\0", 8))
        return utf8OrLatin1(untilNul(text));
    // Some writers leave the code out: the whole field is the text.
    return utf8OrLatin1(untilNul(bytes));
}

// At most `limit` bytes from the start of a regular file, and whether the
// file held more; nothing when there is no such file. A pipe or a folder
// under that name is no file to read: opened without blocking, and left.
std::optional<QByteArray> fileStart(const QByteArray& path, qsizetype limit, bool& cut)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes = readAt(fd, 0, limit + 1);
    ::close(fd);
    cut = bytes.size() > limit;
    bytes.truncate(limit);
    return bytes;
}

QString sidecarCaption(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    // A leading dot starts a hidden name, not an extension.
    const QByteArray stem = path.left(dot > slash + 1 ? dot : path.size());
    for (const char* extension : {".txt", ".TXT"}) {
        const QByteArray sidecar = stem + extension;
        bool cut = false;
        if (sidecar == path)
            continue;
        const std::optional<QByteArray> bytes = fileStart(sidecar, maxSidecarBytes, cut);
        if (!bytes)
            continue;
        const QString text = cleaned(utf8OrLatin1(cut ? withoutCutSequence(*bytes) : QByteArrayView(*bytes)));
        if (!isBoilerplateCaption(text))
            return text;
    }
    return {};
}

QByteArrayView bytesOf(const std::string& text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

// XMP texts are UTF-8.
QString fromXmp(const std::string& text)
{
    return cleaned(QString::fromUtf8(bytesOf(text)));
}

QString xmpDescription(Exiv2::Image& image)
{
    Exiv2::XmpData& xmp = image.xmpData();
    const auto description = xmp.findKey(Exiv2::XmpKey("Xmp.dc.description"));
    if (description == xmp.end())
        return {};
    const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&description->value());
    if (alternatives == nullptr)
        return fromXmp(description->value().toString());
    // The default first, then French ones: the slideshow's own language.
    const auto language = [&](auto matches) -> QString {
        for (const auto& [tag, text] : alternatives->value_) {
            const QString caption = fromXmp(text);
            if (matches(QString::fromStdString(tag).toLower()) && !isBoilerplateCaption(caption))
                return caption;
        }
        return {};
    };
    for (const auto& matches : {+[](const QString& tag) { return tag == QLatin1StringView("x-default"); },
                                +[](const QString& tag) { return tag == QLatin1StringView("fr"); },
                                +[](const QString& tag) { return tag.startsWith(QLatin1StringView("fr-")); }}) {
        if (QString caption = language(matches); !caption.isEmpty())
            return caption;
    }
    return {};
}

QString iptcCaption(Exiv2::Image& image)
{
    Exiv2::IptcData& iptc = image.iptcData();
    const auto caption = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
    if (caption == iptc.end())
        return {};
    const std::string bytes = caption->toString();
    const auto characterSet = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
    const std::string code = characterSet == iptc.end() ? std::string() : characterSet->toString();
    // ISO 2022 designations: ESC % G for UTF-8, ESC - A or ESC . A for Latin-1.
    if (code == "\x1B%G")
        return cleaned(QString::fromUtf8(bytesOf(bytes)));
    if (code == "\x1B-A" || code == "\x1B.A")
        return cleaned(QString::fromLatin1(bytesOf(bytes)));
    return cleaned(utf8OrLatin1(bytesOf(bytes)));
}

// A field's bytes as the file holds them, when it holds text as bytes;
// a field of numbers where text belongs gives nothing.
std::optional<QByteArray> exifBytes(Exiv2::Image& image, const char* key)
{
    Exiv2::ExifData& exif = image.exifData();
    const auto field = exif.findKey(Exiv2::ExifKey(key));
    if (field == exif.end())
        return std::nullopt;
    const Exiv2::TypeId type = field->typeId();
    if (type != Exiv2::asciiString && type != Exiv2::undefined && type != Exiv2::unsignedByte &&
        type != Exiv2::comment)
        return std::nullopt;
    QByteArray bytes(qsizetype(field->size()), Qt::Uninitialized);
    // No byte order asked: the bytes come as they were read, not converted.
    bytes.truncate(qsizetype(field->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::invalidByteOrder)));
    return bytes;
}

QString exifDescription(Exiv2::Image& image)
{
    const std::optional<QByteArray> bytes = exifBytes(image, "Exif.Image.ImageDescription");
    return bytes ? cleaned(utf8OrLatin1(untilNul(*bytes))) : QString();
}

QString exifUserComment(Exiv2::Image& image)
{
    const std::optional<QByteArray> bytes = exifBytes(image, "Exif.Photo.UserComment");
    return bytes ? cleaned(userComment(*bytes, image.byteOrder() != Exiv2::bigEndian)) : QString();
}

QString windowsComment(Exiv2::Image& image)
{
    const std::optional<QByteArray> bytes = exifBytes(image, "Exif.Image.XPComment");
    return bytes ? cleaned(ucs2(*bytes, true)) : QString();
}

void lockXmp(void* mutex, bool lock)
{
    lock ? static_cast<std::mutex*>(mutex)->lock() : static_cast<std::mutex*>(mutex)->unlock();
}

// Exiv2's XMP toolkit is set up once, before any thread parses with it;
// the namespaces packets bring are then registered one thread at a time.
// Its warnings about damaged files are no concern of the user's.
void initExiv2()
{
    static std::once_flag once;
    static std::mutex xmpRegistry;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, &xmpRegistry);
    });
}

QString metadataCaption(const QByteArray& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return {};
    ::close(fd);
    initExiv2();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // Exiv2 0.27 hands its objects over in std::auto_ptr
    // A FileIo of its own: given a bare path, Exiv2 would fetch one that looks like a URL.
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(std::string(path.constData(), std::size_t(path.size()))));
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
#pragma GCC diagnostic pop
    if (image.get() == nullptr)
        return {};
    image->readMetadata();
    for (auto source : {xmpDescription, iptcCaption, exifDescription, exifUserComment, windowsComment}) {
        try {
            const QString caption = source(*image);
            if (!isBoilerplateCaption(caption))
                return caption;
        } catch (const std::exception&) {
            // A damaged field hides only itself: the next source may be whole.
        }
    }
    return {};
}

} // namespace

QString photoCaption(const QByteArray& path)
{
    try {
        const QString sidecar = sidecarCaption(path);
        return sidecar.isEmpty() ? metadataCaption(path) : sidecar;
    } catch (...) {
        // Exiv2 throws on whatever it cannot read; a photo it cannot read has no caption.
        return {};
    }
}

bool isBoilerplateCaption(const QString& text)
{
    enum class Match {
        whole,
        // The word, then a path without spaces: a camera's folder ("DCIM\100OLYMP").
        folder,
    };
    static constexpr struct {
        QLatin1StringView text;
        Match match;
    } boilerplate[] = {
        {QLatin1StringView("OLYMPUS DIGITAL CAMERA"), Match::whole},
        {QLatin1StringView("SONY DSC"), Match::whole},
        {QLatin1StringView("DIGITAL CAMERA"), Match::whole},
        {QLatin1StringView("KODAK Digital Still Camera"), Match::whole},
        {QLatin1StringView("MINOLTA DIGITAL CAMERA"), Match::whole},
        {QLatin1StringView("KONICA MINOLTA DIGITAL CAMERA"), Match::whole},
        {QLatin1StringView("SAMSUNG DIGITAL CAMERA"), Match::whole},
        {QLatin1StringView("SANYO DIGITAL CAMERA"), Match::whole},
        {QLatin1StringView("LEICA DIGITAL CAMERA"), Match::whole},
        {QLatin1StringView("EXIF_JPEG_PICTURE"), Match::whole},
        {QLatin1StringView("Default"), Match::whole},
        {QLatin1StringView("DCIM"), Match::folder},
        // Colour labels of photo managers, in English and in French.
        {QLatin1StringView("Red"), Match::whole},
        {QLatin1StringView("Orange"), Match::whole},
        {QLatin1StringView("Yellow"), Match::whole},
        {QLatin1StringView("Green"), Match::whole},
        {QLatin1StringView("Blue"), Match::whole},
        {QLatin1StringView("Purple"), Match::whole},
        {QLatin1StringView("Rouge"), Match::whole},
        {QLatin1StringView("Jaune"), Match::whole},
        {QLatin1StringView("Vert"), Match::whole},
        {QLatin1StringView("Bleu"), Match::whole},
        {QLatin1StringView("Violet"), Match::whole},
    };
    const QString trimmedText = trimmed(text);
    if (trimmedText.isEmpty())
        return true;
    for (const auto& entry : boilerplate) {
        if (entry.match == Match::whole && trimmedText.compare(entry.text, Qt::CaseInsensitive) == 0)
            return true;
        if (entry.match == Match::folder && trimmedText.startsWith(entry.text, Qt::CaseInsensitive) &&
            !std::any_of(trimmedText.cbegin(), trimmedText.cend(), isBlank))
            return true;
    }
    return false;
}
