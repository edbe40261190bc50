#include "cover/cover_template.h"
#include "cover/cover_update.h"
#include "text/lines.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<qsizetype, QString>>;

// The sample cover page as a box's lines, read from the expected file rather
// than the program's resource.
QStringList sampleLines()
{
    return linesOf(QString::fromUtf8(readBytes(testData("cover/index.html")).replace("\r\n", "\n")));
}

// Works on its own copy of the list, so the caller's lines stay as they were. Each index must
// exist in the list, and when an index comes twice the later line wins.
QStringList withLines(QStringList lines, const Lines& replaced)
{
    for (const auto& [index, line] : replaced)
        lines[index] = line;
    return lines;
}

// The starting point of the field cases: both indexes at 0 give the link to 0-auto.html and leave
// the ZIP cell outside a comment.
CoverFields sampleFields()
{
    return {QStringLiteral("Vacances"), QStringLiteral("Été 2024"), QStringLiteral("photos.zip"),
            QStringLiteral("Anne"), 0, 0};
}

// The seven lines of an update with sampleFields().
const Lines sampleUpdate = {
    {11, QStringLiteral("    <FONT SIZE=5>Vacances<BR></FONT>")},
    {12, QStringLiteral("    <FONT SIZE=4><B>Été 2024</B></FONT>")},
    {22, QStringLiteral("    <A HREF=\"0-auto.html\">")},
    {29, QStringLiteral("    <TD>")},
    {42, QStringLiteral("    <A HREF=\"photos.zip\">")},
    {46, QStringLiteral("    </TD>")},
    {50, QStringLiteral("    <I>Anne</I>")},
};

// One variation of sampleFields(): `change` edits the fields, and `lines` lists the lines that
// then differ from sampleUpdate.
struct FieldCase {
    const char* what;
    void (*change)(CoverFields&);
    Lines lines; // beyond sampleUpdate
};

// An index of -1 is what a combo box has when its text matches no entry; it gives the same lines
// as index 1, so only 0 means automatic start or a ZIP file.
const FieldCase fieldCases[] = {
    {"sample fields", [](CoverFields&) {}, {}},
    {"manual start", [](CoverFields& f) { f.modeIndex = 1; }, {{22, QStringLiteral("    <A HREF=\"0-manu.html\">")}}},
    {"start mode typed over", [](CoverFields& f) { f.modeIndex = -1; },
     {{22, QStringLiteral("    <A HREF=\"0-manu.html\">")}}},
    {"no ZIP file", [](CoverFields& f) { f.zipIndex = 1; },
     {{29, QStringLiteral("    <!-- <TD>")}, {46, QStringLiteral("    </TD> -->")}}},
    {"ZIP choice typed over", [](CoverFields& f) { f.zipIndex = -1; },
     {{29, QStringLiteral("    <!-- <TD>")}, {46, QStringLiteral("    </TD> -->")}}},
    {"empty title", [](CoverFields& f) { f.title.clear(); }, {{11, QStringLiteral("    <FONT SIZE=5><BR></FONT>")}}},
    {"HTML typed in the fields stays HTML",
     [](CoverFields& f) {
         f.subtitle = QStringLiteral("vu du lac<br>été & \"hiver\"");
         f.zipName = QStringLiteral("tout <b>.zip");
         f.signature = QString();
     },
     {{12, QStringLiteral("    <FONT SIZE=4><B>vu du lac<br>été & \"hiver\"</B></FONT>")},
      {42, QStringLiteral("    <A HREF=\"tout <b>.zip\">")},
      {50, QStringLiteral("    <I></I>")}}},
};

} // namespace

TEST(UpdatedCoverText, WritesTheFieldsIntoTheirLines)
{
    for (const FieldCase& c : fieldCases) {
        SCOPED_TRACE(c.what);
        CoverFields fields = sampleFields();
        c.change(fields);
        const QStringList expected = withLines(withLines(sampleLines(), sampleUpdate), c.lines);
        EXPECT_EQ(updatedCoverText(coverTemplateText(), fields), textOf(expected));
    }
}

// An update overwrites the seven lines by position, whatever the user did
// to the text before, and leaves everything else as the user left it.
TEST(UpdatedCoverText, TakesHandEditedTextAsItStands)
{
    QStringList inserted = sampleLines();
    // The insertion pushes the old title line to 12, yet the update still writes to 11 and 12: the
    // added line becomes the title, and the old title line becomes the subtitle.
    inserted.insert(11, QStringLiteral("<!-- added by hand -->"));

    QStringList edited = sampleLines();
    edited[30] = QStringLiteral("<P>Mon texte</P>");
    edited[50] = QStringLiteral("<I>signature à la main</I>");

    // The lines left are 0 to 39, so the updates of 42, 46 and 50 have nowhere to go and must not
    // lengthen the text.
    const QStringList cut = sampleLines().mid(0, 40);
    const Lines cutUpdate(sampleUpdate.begin(), sampleUpdate.begin() + 4); // lines 11, 12, 22, 29

    QString noFinalBreak = textOf(sampleLines());
    // The update must neither need the last line break nor put it back, so the same character is
    // chopped from the input and from the expected text.
    noFinalBreak.chop(1);
    QString updatedNoFinalBreak = textOf(withLines(sampleLines(), sampleUpdate));
    updatedNoFinalBreak.chop(1);

    const struct {
        const char* what;
        QString text;
        QString expected;
    } cases[] = {
        {"a line inserted above the title", textOf(inserted), textOf(withLines(inserted, sampleUpdate))},
        {"lines edited by hand", textOf(edited), textOf(withLines(edited, sampleUpdate))},
        {"text cut to 40 lines", textOf(cut), textOf(withLines(cut, cutUpdate))},
        {"final line break deleted", noFinalBreak, updatedNoFinalBreak},
        {"everything deleted", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(updatedCoverText(c.text, sampleFields()), c.expected);
    }
}
