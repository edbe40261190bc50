/*
 * Checks how the fields of the window act on one another: the comments choice proposes a start
 * mode, the ZIP choice enables the ZIP name, and changes to the cover fields make the index
 * template read-only. Two helpers imitate a choice from a list and typing into an editable combo.
 * The template is unlocked before each case, so a lock seen afterwards comes from that case.
 */
#include "tests/shell/window_fixture.h"

#include "shell/combo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <string>
#include <utility>

namespace {

void chooseItem(QComboBox* combo, int index)
{
    setSelectionIndex(combo, index);
    emit combo->activated(index); // what a choice in the drop-down list sends
}

void typeInto(QComboBox* combo, const QString& text)
{
    // The combo must be editable, or lineEdit() is null. Clearing comes first so that the keys do
    // not extend the old item's text; the window sees each partial text on the way.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), text);
}

} // namespace

TEST_F(WindowTest, CommentsChoiceProposesTheStartModeWithoutLockingTheTemplate)
{
    struct Case {
        int comments;    // item chosen, or -1 for a typed text
        int modeIndex;   // the mode's selection afterwards
        QString modeText;
    };
    // A typed text matches no item, so the mode loses its selection: index -1 and an empty text.
    // The last case repeats the first to show that a choice from the list still sets the mode from
    // that state.
    const Case cases[] = {
        {1, 1, "manuel"},
        {0, 0, "automatique"},
        {-1, -1, ""},
        {1, 1, "manuel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comments >= 0 ? "item " + std::to_string(c.comments) : std::string("typed text"));
        // Reset for each round, because one wrong lock would otherwise fail the later rounds too.
        form->MemoIndexHTML->setReadOnly(false);
        if (c.comments >= 0)
            chooseItem(form->CBCommentaires, c.comments);
        else
            typeInto(form->CBCommentaires, "narration?");
        EXPECT_EQ(selectionIndex(form->CBMode), c.modeIndex);
        EXPECT_EQ(form->CBMode->currentText(), c.modeText);
        EXPECT_FALSE(form->MemoIndexHTML->isReadOnly()) << "a change made by the program does not lock";
    }
    EXPECT_EQ(form->CBMode->count(), 2); // nothing typed is ever added
    EXPECT_EQ(form->CBCommentaires->count(), 2);
}

TEST_F(WindowTest, ZipChoiceEnablesTheZipNameOnlyForAvecZip)
{
    struct Case {
        int zip;
        bool enabled;
    };
    // Item 0 comes twice, after a chosen item and after a typed text, so the name must be enabled
    // again from both. Its text is kept while it is disabled.
    for (const Case& c : {Case{1, false}, Case{0, true}, Case{-1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.zip >= 0 ? "item " + std::to_string(c.zip) : std::string("typed text"));
        form->MemoIndexHTML->setReadOnly(false);
        if (c.zip >= 0)
            chooseItem(form->CBZIP, c.zip);
        else
            typeInto(form->CBZIP, "Sans");
        EXPECT_EQ(form->EdFilenameZip->isEnabled(), c.enabled);
        EXPECT_EQ(form->EdFilenameZip->text(), "Chillon.zip");
        EXPECT_FALSE(form->MemoIndexHTML->isReadOnly());
    }
}

TEST_F(WindowTest, EveryCoverFieldChangeLocksTheTemplate)
{
    // Covers the mode both as a choice and as typed text, since these reach the window through
    // different signals.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"mode chosen", [&] { chooseItem(form->CBMode, 1); }},
        {"mode typed", [&] { typeInto(form->CBMode, "man"); }},
        {"title", [&] { QTest::keyClick(form->EdTitre, Qt::Key_A); }},
        {"subtitle", [&] { QTest::keyClick(form->EdSousTitre, Qt::Key_A); }},
        {"ZIP name", [&] { QTest::keyClick(form->EdFilenameZip, Qt::Key_A); }},
        {"signature", [&] { QTest::keyClick(form->EdSignature, Qt::Key_A); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        form->MemoIndexHTML->setReadOnly(false);
        const QString text = form->MemoIndexHTML->toPlainText();
        change();
        EXPECT_TRUE(form->MemoIndexHTML->isReadOnly());
        // Locking changes whether the template can be edited, not its content, so hand-made edits
        // stay in view.
        EXPECT_EQ(form->MemoIndexHTML->toPlainText(), text);
    }
}
