#include "slides/modern/photo_page_names.h"

#include "folder/slideshow_folder.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

constexpr qsizetype longestStem = 60;
const QString pageExtension = QStringLiteral(".html");
const QString fallbackStem = QStringLiteral("photo");

// Latin letters that no decomposition takes back to ASCII.
QString foldedLetter(char16_t letter)
{
    switch (letter) {
    case u'ß':
        return QStringLiteral("ss");
    case u'æ':
        return QStringLiteral("ae");
    case u'œ':
        return QStringLiteral("oe");
    case u'þ':
        return QStringLiteral("th");
    case u'ø':
        return QStringLiteral("o");
    case u'đ':
    case u'ð':
        return QStringLiteral("d");
    case u'ł':
        return QStringLiteral("l");
    case u'ı':
        return QStringLiteral("i");
    default:
        return {};
    }
}

// The import's number in front of the names of a list of `count` images:
// as many digits as the count has, three at least, so that a name starting
// with a date ("2023-07-15") keeps it.
QRegularExpression importNumberOf(qsizetype count)
{
    const int digits = std::max(3, int(QString::number(count).size()));
    return QRegularExpression(QStringLiteral("^[0-9]{%1}-(?=.)").arg(digits));
}

// The image's name as a page stem, before it is made unique.
QString stemOf(const QString& imageName, const QRegularExpression& importNumber)
{
    const qsizetype dot = imageName.lastIndexOf(u'.');
    QString name = dot > 0 ? imageName.left(dot) : imageName;
    name.remove(importNumber);
    // Compatibility decomposition splits accents from their letters and
    // takes ligatures, full-width and circled forms to plain ones.
    name = name.normalized(QString::NormalizationForm_KD).toLower();
    QString stem;
    bool separated = true; // no "-" in front
    for (const QChar c : std::as_const(name)) {
        if (c.isMark())
            continue;
        const char16_t u = c.unicode();
        const QString letters =
            (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ? QString(c) : foldedLetter(u);
        if (letters.isEmpty()) {
            if (!separated)
                stem += u'-';
            separated = true;
            continue;
        }
        stem += letters;
        separated = false;
    }
    stem.truncate(longestStem);
    while (stem.endsWith(u'-'))
        stem.chop(1);
    return stem.isEmpty() ? fallbackStem : stem;
}

// Names that other files of the slideshow folder have, or that Windows
// gives to devices whatever the extension.
bool isReserved(const QString& stem)
{
    static const QRegularExpression others(QStringLiteral("^(?:[0-9]+-(?:auto|manu)|con|prn|aux|nul|com[0-9]|lpt[0-9])$"));
    return others.match(stem).hasMatch() || stem + pageExtension == coverPageName
        || stem + pageExtension == overviewPageName;
}

} // namespace

QStringList photoPageNames(const QStringList& imageNames)
{
    const QRegularExpression importNumber = importNumberOf(imageNames.size());
    QStringList stems;
    stems.reserve(imageNames.size());
    for (const QString& name : imageNames)
        stems << stemOf(name, importNumber);

    // Every image first claims its own name, so that a suffix given to
    // another image never takes it.
    QSet<QString> taken;
    QList<bool> unique(stems.size());
    for (qsizetype i = 0; i < stems.size(); ++i) {
        unique[i] = !isReserved(stems[i]) && !taken.contains(stems[i]);
        if (unique[i])
            taken.insert(stems[i]);
    }
    QStringList pages;
    pages.reserve(stems.size());
    for (qsizetype i = 0; i < stems.size(); ++i) {
        QString stem = stems[i];
        for (int suffix = 2; !unique[i] && (stem == stems[i] || taken.contains(stem)); ++suffix)
            stem = stems[i] + u'-' + QString::number(suffix);
        taken.insert(stem);
        pages << stem + pageExtension;
    }
    return pages;
}

QString photoAnchor(const QString& pageName)
{
    return pageName.chopped(pageExtension.size());
}
