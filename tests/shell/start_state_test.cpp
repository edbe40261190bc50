/*
 * Checks what the form shows and how it answers the keyboard before any step has been run: texts,
 * defaults, locks, focus order, tab shortcuts, publishing fields and icon. Most tests read the
 * form that the WindowTest fixture holds. Where the result depends on files, environment variables
 * or the application icon, the test prepares these first and then builds a TForm1 of its own.
 * Tests that send keys show the window, wait until it is exposed and activate it beforehand,
 * because Qt reports a focus widget just for an active window.
 */
#include "tests/shell/window_fixture.h"

#include "shell/application_icon.h"
#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "tests/support/files.h"
#include "tests/support/temporary_root.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QGuiApplication>
#include <QScreen>
#include "shell/window_size.h"

#include <algorithm>

TEST_F(WindowTest, StartsOnStepOneWithTheDesignDefaults)
{
    EXPECT_EQ(form->windowTitle(), "Kelvora");
    // The expected geometry is computed from the screen at hand, so the check holds for whatever
    // screen size the test runs on.
    EXPECT_EQ(form->geometry(), initialWindowGeometry(QGuiApplication::primaryScreen()->availableGeometry()));
    const QStringList tabs{"Etape 1", "Etape 2", "Etape 3", "Etape 4", "Aide", "A propos"};
    // Fatal on a mismatch, because the loop and widget(5) below rely on there being six tabs.
    ASSERT_EQ(form->PageControl1->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(form->PageControl1->tabText(i), tabs[i]);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape1);
    // The last tab, "A propos", has an object name outside the TabSheetEtape pattern.
    EXPECT_EQ(form->PageControl1->widget(5)->objectName(), "TabSheet1");

    EXPECT_EQ(form->DirectoryEdit1->text(), "");
    QString chooserStart; // the folder chooser starts from the edit's root folder
    // The callback notes the start folder and returns a null string, as a cancelled choice does.
    // The edit is still empty here, so browse() has to fall back on the root folder.
    form->DirectoryEdit1->setChooser([&](QWidget*, const QString& start) {
        chooserStart = start;
        return QString();
    });
    form->DirectoryEdit1->browse();
    EXPECT_EQ(chooserStart, home.path());
    EXPECT_EQ(form->DossierUser, home.path());
    EXPECT_EQ(form->FileListBox1->directory(), home.path());

    // Pairs a combo with the items it must hold, in their order.
    struct Combo {
        QComboBox* combo;
        QStringList items;
    };
    const Combo combos[] = {
        {form->CBZIP, {"Avec ZIP", "Sans ZIP"}},
        {form->CBCommentaires,
         {"Sans colonne pour commentaires (diaporama)", "Avec colonne pour commentaires (narration)"}},
        {form->CBMode, {"automatique", "manuel"}},
    };
    for (const Combo& c : combos) {
        SCOPED_TRACE(c.combo->objectName().toStdString());
        ASSERT_EQ(c.combo->count(), c.items.size());
        for (int i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(c.combo->itemText(i), c.items[i]);
        // The combos can be edited, so their text and their selected item are separate things.
        // Item 0 must be selected at the start, which means "Avec ZIP" for CBZIP and agrees with
        // the enabled ZIP name below.
        EXPECT_EQ(selectionIndex(c.combo), 0);
        EXPECT_TRUE(c.combo->isEditable());
    }

    EXPECT_EQ(form->EdTitre->text(), "Château de Chillon");
    EXPECT_EQ(form->EdSousTitre->text(), "vu depuis le lac Léman<br>15 juillet 2009");
    EXPECT_EQ(form->EdFilenameZip->text(), "Chillon.zip");
    EXPECT_EQ(form->EdSignature->text(), "Vandremo");
    EXPECT_EQ(form->LEDuree->text(), "5");
    EXPECT_TRUE(form->EdFilenameZip->isEnabled());

    EXPECT_EQ(form->ButtonEtape1->text(), "Continuer");
    EXPECT_EQ(form->ButtonMettreAJourIndex->text(), "Mettre à jour \"index.html\"");
    EXPECT_EQ(form->ButtonEtape2->text(), "Créer \"index.html\"");
    EXPECT_EQ(form->ButtonEtape3->text(), "Traiter les images");

    EXPECT_EQ(memoLines(form->MemoEtape1), QStringList{""});
    EXPECT_TRUE(form->MemoEtape4->toPlainText().isEmpty());
    EXPECT_TRUE(form->MemoEtape2->toPlainText().isEmpty());
    // Locked at the start: the update button of step 2 unlocks this box and a save locks it again.
    EXPECT_TRUE(form->MemoIndexHTML->isReadOnly());
    EXPECT_TRUE(form->MemoAide->isReadOnly());
    EXPECT_FALSE(form->MemoAPropos->isReadOnly());
    EXPECT_FALSE(form->MemoEtape1->isReadOnly());
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
    // child of a window that is not shown and would prove nothing.
    EXPECT_TRUE(form->MemoTampon->isHidden());
}

TEST_F(WindowTest, LabelsCarryTheDesignTexts)
{
    const std::pair<const char*, QString> labels[] = {
        {"Label1", "Créer ou sélectionner le dossier du diaporama (cliquer sur l'icône)"},
        {"Label6", "Diaporama accompagné d'un fichier compressé ZIP"},
        {"Label7", "Colonne pour les commentaires"},
        {"Label2", "Le diaporama démarre en mode"},
        {"Label5", "Pour éditer \"index.html\", voir ci-dessous"},
        {"Label4", "secondes (conseillé: 5)."},
        {"Label3", ""},
        {"EdTitreLabel", "Titre du diaporama"},
        {"EdSousTitreLabel", "Sous-titre (<br> désigne un retour à la ligne)"},
        {"EdFilenameZipLabel", "Nom du fichier ZIP"},
        {"EdSignatureLabel", "Signature"},
        {"LEDureeLabel", "Durée d'affichage d'une image"},
    };
    // The labels are found by object name, so renaming one in the form breaks this test even when
    // its text stays the same.
    for (const auto& [name, text] : labels) {
        const auto* label = form->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), text) << name;
    }
}

// Follows Tab from the first control of a tab and returns the names met.
static QStringList focusWalk(TForm1& form, QWidget* tab, QWidget* first, int steps)
{
    // The tab must be current before its first control gets the focus, since a widget on a hidden
    // page cannot hold it.
    form.PageControl1->setCurrentWidget(tab);
    form.show();
    // EXPECT and not ASSERT: a fatal assertion needs a function that returns void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    first->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (int i = 0; i < steps; ++i) {
        QWidget* focused = QApplication::focusWidget();
        while (focused && focused->objectName().isEmpty())
            focused = focused->parentWidget(); // a combo's or folder edit's inner line edit
        // The name is noted before Tab is pressed, so the list begins with the first control
        // itself. Eight steps give eight names and check seven moves; where the last Tab leads is
        // not recorded.
        names << (focused ? focused->objectName() : QString("<none>"));
        // The key goes to the widget that really has the focus, such as a combo's inner line edit,
        // and not to the named parent found above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return names;
}

TEST_F(WindowTest, TabFollowsTheDesignFocusOrderOnEachStep)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    // isAncestorOf() is false for the widget itself, so this asks that a child of the folder edit
    // has the focus.
    EXPECT_TRUE(form->DirectoryEdit1->isAncestorOf(QApplication::focusWidget())) << "the keyboard starts in the folder edit";

    // CBZIP right after MemoEtape1 also shows that Tab leaves the memo instead of typing a tab
    // into it.
    EXPECT_EQ(focusWalk(*form, form->TabSheetEtape1, form->DirectoryEdit1, 8),
              QStringList({"DirectoryEdit1", "ButtonEtape1", "MemoEtape1", "CBZIP", "CBCommentaires",
                           "CBPresentation", "DirectoryEdit2", "ButtonImporter"}));
    EXPECT_EQ(focusWalk(*form, form->TabSheetEtape2, form->ButtonEtape2, 8),
              QStringList({"ButtonEtape2", "MemoIndexHTML", "EdTitre", "EdSousTitre", "CBMode", "EdFilenameZip",
                           "EdSignature", "ButtonMettreAJourIndex"}));
    EXPECT_EQ(focusWalk(*form, form->TabSheetEtape3, form->ButtonEtape3, 4),
              QStringList({"ButtonEtape3", "FileListBox1", "MemoEtape2", "LEDuree"}));
    form->EdServeur->setText("photos.example.org"); // "Publier" takes the focus only when enabled
    // Qt passes over disabled widgets on Tab. The button's state is therefore read and not
    // assumed: the walk has eleven names with the button enabled and ten without it, and the
    // number of steps follows the list.
    const bool publishable = form->ButtonPublier->isEnabled();
    QStringList etape4{"MemoEtape4",    "ButtonOuvrir",  "CBProtocole", "EdServeur",        "EdPort",
                       "EdUtilisateur", "EdMotDePasse", "CBMemoriser", "EdDossierDistant", "EdAdressePublique",
                       "ButtonPublier"};
    if (!publishable)
        etape4.removeLast();
    EXPECT_EQ(focusWalk(*form, form->TabSheetEtape4, form->MemoEtape4, int(etape4.size())), etape4);
    // The tool button inside the folder edit takes no focus, so a single Tab leads from the edit
    // to ButtonEtape1.
    EXPECT_EQ(form->DirectoryEdit1->findChild<QToolButton*>()->focusPolicy(), Qt::NoFocus);
}

// The publishing controls of "Etape 4": each field named by its label, so
// that a screen reader says what it is for.
TEST_F(WindowTest, PublishingControlsCarryTheirCaptionsAndLabels)
{
    struct Field {
        QWidget* control;
        const char* label; // its buddy, or none for a control that carries its own caption
        QString caption;
    };
    const Field fields[] = {
        {form->CBProtocole, "LabelProtocole", "Protocole"},
        {form->EdServeur, "LabelServeur", "Serveur"},
        {form->EdPort, "LabelPort", "Port"},
        {form->EdUtilisateur, "LabelUtilisateur", "Utilisateur"},
        {form->EdMotDePasse, "LabelMotDePasse", "Mot de passe"},
        {form->CBMemoriser, nullptr, "Mémoriser le mot de passe"},
        {form->EdDossierDistant, "LabelDossierDistant", "Dossier distant"},
        {form->EdAdressePublique, "LabelAdressePublique", "Adresse publique du diaporama"},
        {form->ButtonPublier, nullptr, "Publier le diaporama"},
    };
    for (const Field& field : fields) {
        ASSERT_NE(field.control, nullptr);
        const std::string name = field.control->objectName().toStdString();
        // The control must sit directly on the tab page, not inside a container on it.
        EXPECT_EQ(field.control->parentWidget(), form->TabSheetEtape4) << name;
        if (field.label) {
            const auto* label = form->TabSheetEtape4->findChild<QLabel*>(field.label);
            ASSERT_NE(label, nullptr) << field.label;
            EXPECT_EQ(label->text(), field.caption) << field.label;
            // The buddy link ties the label to its control; the right text next to the field would
            // not be enough.
            EXPECT_EQ(label->buddy(), field.control) << field.label;
        } else {
            // A row without a label must name a button of some kind, as the check box and the push
            // button here are, or the cast gives null.
            EXPECT_EQ(qobject_cast<QAbstractButton*>(field.control)->text(), field.caption) << name;
        }
    }
    EXPECT_TRUE(qobject_cast<QCheckBox*>(form->CBMemoriser));
    EXPECT_FALSE(form->CBMemoriser->isChecked());
    for (QLineEdit* edit : {form->EdServeur, form->EdPort, form->EdUtilisateur, form->EdMotDePasse, form->EdDossierDistant,
                            form->EdAdressePublique})
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_EQ(form->EdMotDePasse->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->EdServeur->echoMode(), QLineEdit::Normal);

    // Each protocol's own port stands in the empty port field.
    const std::pair<QString, QString> protocols[] = {
        {"SFTP", "22"}, {"FTP avec TLS (FTPS)", "21"}, {"FTP sans chiffrement", "21"}, {"WebDAV (HTTPS)", "443"}};
    ASSERT_EQ(form->CBProtocole->count(), int(std::size(protocols)));
    EXPECT_EQ(form->CBProtocole->currentIndex(), 0);
    EXPECT_EQ(form->EdPort->placeholderText(), "22");
    // Counting down makes the first round a real change, from the "22" checked above to "443", and
    // brings the combo back to SFTP at the end.
    for (int i = 3; i >= 0; --i) {
        EXPECT_EQ(form->CBProtocole->itemText(i), protocols[i].first);
        // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the
        // user, so the signal is emitted by hand.
        form->CBProtocole->setCurrentIndex(i);
        emit form->CBProtocole->activated(i);
        EXPECT_EQ(form->EdPort->placeholderText(), protocols[i].second) << protocols[i].first.toStdString();
    }
}

TEST_F(WindowTest, CtrlTabSwitchesTabsFromAnyControl)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    // The focus is put into a memo, a control that handles keys itself, to show that the shortcut
    // still reaches the tabs.
    form->MemoEtape1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1->currentIndex(), 1);
    form->MemoIndexHTML->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1->currentIndex(), 2);
    // Qt reports Shift+Tab as Key_Backtab, so the way back uses that key together with both
    // modifiers.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->PageControl1->currentIndex(), 1);
    form->PageControl1->setCurrentIndex(0);
    // Sent to the form itself this time. Going back from tab 0 wraps round to tab 5, the last of
    // the six.
    QTest::keyClick(form.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->PageControl1->currentIndex(), 5);
}

TEST_F(WindowTest, ListsTheProfileFolderAtStart)
{
    writeBytes(home.filePath("b.jpg"), "x");
    writeBytes(home.filePath("A.jpg"), "x");
    // The fixture's form was built before these files existed, so a new one is needed to see what
    // the list reads at start. The files were written as b, A and must be listed as A, b.
    TForm1 fresh;
    ASSERT_EQ(fresh.FileListBox1->count(), 2);
    EXPECT_EQ(fresh.FileListBox1->entries().at(0), "A.jpg");
    EXPECT_EQ(fresh.FileListBox1->entries().at(1), "b.jpg");
}

TEST(ProfileFolder, FallsBackToHomeThenEmpty)
{
    // The last part lists the root folder and expects exactly these two files in it, so the body
    // runs just where atTemporaryRoot() agrees.
    if (!atTemporaryRoot({"b.jpg", "A.jpg"}))
        return;
    // The environment belongs to the whole process, so both values are saved here and put back at
    // the end. The checks in between are EXPECT, so a failing one still gets to that point.
    const QByteArray savedProfile = qgetenv("USERPROFILE"), savedHome = qgetenv("HOME");
    qputenv("USERPROFILE", "/profile");
    qputenv("HOME", "/home/u");
    // With both variables set, USERPROFILE wins. Each case builds a new form, because the folder
    // is determined during construction.
    EXPECT_EQ(TForm1().DossierUser, "/profile");
    qunsetenv("USERPROFILE");
    EXPECT_EQ(TForm1().DossierUser, "/home/u");
    qunsetenv("HOME");
    TForm1 rootListing;
    EXPECT_EQ(rootListing.DossierUser, "");
    EXPECT_EQ(rootListing.FileListBox1->directory(), "");
    EXPECT_EQ(rootListing.FileListBox1->entries(), QStringList({"A.jpg", "b.jpg"})); // the root folder
    qputenv("HOME", savedHome);
    if (!savedProfile.isNull())
        qputenv("USERPROFILE", savedProfile);
}

TEST(ApplicationIcon, TheWindowCarriesTheIconInItsSixSizes)
{
    setApplicationIcon();
    TForm1 form;
    const QIcon icon = form.windowIcon();
    ASSERT_FALSE(icon.isNull());
    QList<QSize> sizes = icon.availableSizes();
    // Sorted so that the comparison does not depend on the order in which the icon lists its
    // sizes. The width is enough as a key, since the six expected widths differ.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, QList<QSize>({{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}
