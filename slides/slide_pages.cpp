#include "slides/slide_pages.h"

#include "folder/slideshow_folder.h"
#include "text/doctype.h"
#include "text/html_text.h"

#include <QLatin1String>
#include <QStringBuilder>

#include <algorithm>
#include <charconv>

// A run composes two pages per image: fixed lines are static literals, and
// each composed line is built in one allocation.

namespace {

// An integer's decimal text, held on the stack.
class Decimal {
public:
    explicit Decimal(int value) : size_(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_) {}
    QLatin1String text() const { return QLatin1String(digits_, size_); }

private:
    char digits_[12];
    qsizetype size_;
};

// The file a link leads to, held on the stack: the cover page, or the page
// of one kind of a numbered image.
class PageFile {
public:
    PageFile() { append(coverPageName); }
    PageFile(int number, QStringView kind)
    {
        append(Decimal(number).text());
        append(kind);
    }
    QStringView text() const { return QStringView(name_, size_); }

private:
    template <typename Text>
    void append(Text text)
    {
        std::copy(text.begin(), text.end(), name_ + size_);
        size_ += text.size();
    }

    QChar name_[24]; // an int's 11 characters and the longest kind
    qsizetype size_ = 0;
};

bool isLast(const SlideImage& image)
{
    return image.index + 1 == image.count;
}

QString titleLine(const SlideImage& image, const QString& htmlName, QLatin1String after)
{
    return u"<title>Diapo " % Decimal(image.index + 1).text() % u'/' % Decimal(image.count).text() % u" = "
        % htmlName % u"</title>" % after;
}

// The cell showing the image at its own size, in a column 810 pixels high.
QString imageLine(QLatin1String before, const SlideImage& image, const QString& htmlName)
{
    const Decimal width(image.width);
    return before % u"<td style=\"height: 810px; width: " % width.text() % u"px;\"><img src=\"" % imageFolderName
        % u'/' % urlPathSegment(image.name) % u"\" alt=\"" % htmlName % u"\" height=\"" % Decimal(image.height).text()
        % u"\" width=\"" % width.text() % u"\" border=\"0\" title=\"\"></td>";
}

// A link of the left column, on the pale background of the buttons.
QString linkLine(const PageFile& target, QLatin1String label, QLatin1String after = {})
{
    return u"<tr><td style=\"text-align: center; background-color: rgb(242, 242, 255);\"><a href=\""
        % target.text() % u"\">" % label % u"</a></td></tr>" % after;
}

const QString htmlHead = QStringLiteral(
    "<html lang=\"fr-ch\"><head><meta content=\"text/html; charset=utf-8\" http-equiv=\"content-type\">");
const QString robots = QStringLiteral("<meta name=\"robots\" content=\"noindex, nofollow\">");
const QString bodyStart = QStringLiteral(
    "<body style=\"background-color: black;\"><table style=\"width: 100%; text-align: left;\" border=\"0\" "
    "cellpadding=\"4\" cellspacing=\"4\"><tbody><tr valign=\"middle\">");
const QString leftColumnStart = QStringLiteral(
    "<td style=\"width: 60px;\"><table style=\"text-align: left; width: 60px;\" border=\"0\" cellpadding=\"2\" "
    "cellspacing=\"2\"><tbody>");
const QString spacerLine = QStringLiteral("<tr><td style=\"height: 45px;\"></td></tr>");
const QString pageEnd = QStringLiteral("</tr></tbody></table></body></html>");

} // namespace

QStringList automaticPage(const SlideImage& image, const QString& delay)
{
    const QString htmlName = htmlEscaped(image.name);
    const PageFile next = isLast(image) ? PageFile() : PageFile(image.index + 1, automaticPageSuffix);
    QStringList page;
    page.reserve(10);
    page << doctypeLine() << htmlHead << titleLine(image, htmlName, {}) << robots
         << (u"<meta http-equiv=\"refresh\" content=\"" % delay % u"; URL=" % next.text() % u"\"></head>")
         << bodyStart << leftColumnStart
         << linkLine(PageFile(image.index, manualPageSuffix), QLatin1String("Mode manuel"),
                     QLatin1String("</tbody></table>"))
         << imageLine(QLatin1String("</td>"), image, htmlName) << pageEnd;
    return page;
}

QStringList manualPage(const SlideImage& image, bool withComments)
{
    const QString htmlName = htmlEscaped(image.name);
    const PageFile previous = image.index == 0 ? PageFile() : PageFile(image.index - 1, manualPageSuffix);
    const PageFile next = isLast(image) ? PageFile() : PageFile(image.index + 1, manualPageSuffix);
    QStringList page;
    page.reserve(18);
    page << doctypeLine() << htmlHead << robots << titleLine(image, htmlName, QLatin1String("</head>"))
         << bodyStart << leftColumnStart
         << linkLine(PageFile(image.index, automaticPageSuffix), QLatin1String("Mode auto- matique")) << spacerLine
         << spacerLine << linkLine(previous, QLatin1String("Reculer")) << spacerLine
         << linkLine(next, QLatin1String("Avancer")) << spacerLine << spacerLine
         << linkLine(PageFile(), QLatin1String("Quitter"))
         << imageLine(QLatin1String("</tbody></table></td>"), image, htmlName);
    if (withComments) {
        // The image's caption; its number while it has none.
        const QString text =
            image.caption.trimmed().isEmpty() ? QString(Decimal(image.index + 1).text()) : captionAsHtml(image.caption);
        page << u"<td style=\"text-align: left;\"><span style=\"color: rgb(242, 242, 255);\"><font size=\"+1\">"
                % text % u"</font></span></td>";
    }
    page << pageEnd;
    return page;
}
