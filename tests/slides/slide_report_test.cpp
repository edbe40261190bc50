/*
 * Checks the advice shown after a run line by line, blank lines and indents included.
 */
#include "slides/slide_report.h"

#include <gtest/gtest.h>

TEST(SlideReport, GivesTheAdviceAfterARun)
{
    const QString folder = QStringLiteral("/home/anne/Chillon");
    const QStringList advice = {
        "(*) Tester le diaporama \"/home/anne/Chillon/index.html\".",
        "",
        "(*) Avec un gestionnaire FTP, télécharger sur le site distant le dossier",
        "      \"/home/anne/Chillon\".",
        "",
    };
    EXPECT_EQ(slideReport(folder, false), advice);
    // With the flag set, the three lines on editing the manual pages come first and the usual
    // advice follows unchanged; the x in x-manu.html is literal text.
    EXPECT_EQ(slideReport(folder, true),
              QStringList({"(*) Avec éditeur HTML (par exemple, \"NVU\", \"KompoZer\", ...), éditer les fichiers",
                           "      \"/home/anne/Chillon/x-manu.html\" pour insérer des commentaires dans la colonne "
                           "de droite.",
                           ""})
                  + advice);
}
