/*
 * Compares the fixed help and about texts of the window with a data file and with selected lines,
 * so an edit to either text needs the matching change here.
 */
#include "tests/shell/window_fixture.h"

#include "shell/memo.h"
#include "tests/support/files.h"

#include <QPlainTextEdit>

TEST_F(WindowTest, HelpTextIsTheGuideToTheFourSteps)
{
    // tests/data/shell/help.txt holds the guide as the user must read it.
    EXPECT_EQ(memoText(form->MemoAide), QString::fromUtf8(readBytes(testData("shell/help.txt"))));
    const QStringList lines = memoLines(form->MemoAide);
    // Asserted so that the line numbers used next are within the list.
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(lines[16], "Suivre les instructions     1.2 (Redimensionnement),");
    EXPECT_EQ(lines[19], QString(107, u'-'));
}

TEST_F(WindowTest, AboutTextNamesTheProgramItsToolsAndVersion)
{
    const QStringList lines = memoLines(form->MemoAPropos);
    // The highest index read below is 9, so 11 lines cover it.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "A propos de l'application \"Kelvora (kelvora)\"");
    EXPECT_TRUE(lines[2].contains("Qt 6") && lines[2].contains("CMake"));
    EXPECT_TRUE(lines[3].contains("GCC"));
    EXPECT_EQ(lines[5], "Version 2010-01-17-A");
    EXPECT_TRUE(lines[9].contains("Vandremo"));
    for (int empty : {1, 4, 6})
        EXPECT_EQ(lines[empty], "") << "line " << empty;
}
