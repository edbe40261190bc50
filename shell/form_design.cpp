// The window's design: every control with its kind, texts, defaults and
// place, one builder per tab. Each tab is laid out by Qt layouts in the
// arrangement of the original design, so the text boxes, the file list and
// the template grow and shrink with the window and a small screen (a
// 1366 x 768 laptop) still shows every control whole.
#include "shell/form_design.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/help_texts.h"
#include "shell/picture_view.h"
#include "publish/publication_target.h"
#include "text/lines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Returns the pointer with its own type, so a control can be created, named and stored in one
// expression. The name is read as Latin-1.
template <typename Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

QLabel* label(QWidget* tab, const char* name, const QString& caption)
{
    auto* result = named(new QLabel(caption, tab), name);
    result->setTextFormat(Qt::PlainText); // "<br>" in a caption is text, not markup
    return result;
}

// A caption that names the control on its right and is that control's buddy.
QLabel* sideLabel(QWidget* tab, const char* name, QWidget* control, const QString& caption)
{
    // The control must exist before its caption, which is why the builders create each control
    // first and its label after.
    QLabel* result = label(tab, name, caption);
    result->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    result->setBuddy(control);
    return result;
}

// The tab is the parent and so owns the edit; the layouts added later only place it.
QLineEdit* edit(QWidget* tab, const char* name, const QString& text)
{
    return named(new QLineEdit(text, tab), name);
}

QPlainTextEdit* memo(QWidget* tab, const char* name, const QStringList& lines = {})
{
    auto* box = named(new QPlainTextEdit(tab), name);
    box->setTabChangesFocus(true); // Tab moves on to the next control, as in every box of the window
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setPlainText(textOf(lines));
    // A lower bound that lets the window shrink; a caller may replace it, as MemoCommentaire does
    // with a fixed height.
    box->setMinimumHeight(80);
    return box;
}

// A button of the design's width, or wider when its caption needs it.
QPushButton* button(QWidget* tab, const char* name, int width, const QString& caption)
{
    auto* result = named(new QPushButton(caption, tab), name);
    result->setMinimumWidth(width);
    // Fixed makes the size hint the width, and the minimum raises it when the hint is smaller:
    // with a width of 288, a caption needing 150 gives 288 and one needing 310 gives 310.
    result->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return result;
}

// For choices where typed text is allowed, since makeOptionCombo() makes the combo editable. It
// starts on index 0, so the first of `items` is the default.
QComboBox* combo(QWidget* tab, const char* name, int width, const QStringList& items)
{
    QComboBox* result = named(makeOptionCombo(tab, items, 0), name);
    result->setMinimumWidth(width);
    result->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return result;
}

// The layout comes back without a parent: the caller has to add it to another layout, which then
// owns it. The widgets already belong to their tab.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretchAtEnd = true)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    // The stretch takes the spare width, so the widgets stay together at the left instead of
    // spreading over the row.
    if (stretchAtEnd)
        layout->addStretch(1);
    return layout;
}

QWidget* addTab(QTabWidget* pages, const char* name, const QString& caption)
{
    // The page has no parent until the tab widget takes it over in the next call. Tabs appear in
    // the order of these calls.
    auto* page = named(new QWidget, name);
    pages->addTab(page, caption);
    return page;
}

// Creates the controls and stores them in `c`, then nests the layouts: the options grid and the
// import column side by side, the buttons below them, and the memo in the height that is left.
void buildEtape1(QWidget* tab, Form1Controls& c)
{
    c.Label1 = label(tab, "Label1", QStringLiteral("Créer ou sélectionner le dossier du diaporama (cliquer sur l'icône)"));
    c.DirectoryEdit1 = named(new DirectoryEdit(tab), "DirectoryEdit1");
    // The position of an item is the index selectionIndex() reports, here 0 for "Avec ZIP" and 1
    // for "Sans ZIP", so reordering the items changes both the default and the meaning of an
    // index.
    c.CBZIP = combo(tab, "CBZIP", 288, {QStringLiteral("Avec ZIP"), QStringLiteral("Sans ZIP")});
    c.Label6 = sideLabel(tab, "Label6", c.CBZIP, QStringLiteral("Diaporama accompagné d'un fichier compressé ZIP"));
    c.CBCommentaires = combo(tab, "CBCommentaires", 288,
                             {QStringLiteral("Sans colonne pour commentaires (diaporama)"),
                              QStringLiteral("Avec colonne pour commentaires (narration)")});
    c.Label7 = sideLabel(tab, "Label7", c.CBCommentaires, QStringLiteral("Colonne pour les commentaires"));
    // A fixed choice: a presentation typed in would be none the program writes.
    c.CBPresentation = named(new QComboBox(tab), "CBPresentation");
    c.CBPresentation->addItems({QStringLiteral("Pages classiques"), QStringLiteral("Visionneuse moderne")});
    c.CBPresentation->setCurrentIndex(0);
    // Width and size policy are repeated here because this combo does not go through combo(),
    // which would make it editable; they line it up with the two combos above it.
    c.CBPresentation->setMinimumWidth(288);
    c.CBPresentation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    c.Label10 = sideLabel(tab, "Label10", c.CBPresentation, QStringLiteral("Présentation"));
    c.ButtonEtape1 = button(tab, "ButtonEtape1", 288, QStringLiteral("Continuer"));
    c.MemoEtape1 = memo(tab, "MemoEtape1", {QString()});
    c.DirectoryEdit2 = named(new DirectoryEdit(tab), "DirectoryEdit2");
    c.Label8 = label(tab, "Label8", QStringLiteral("Dossier des photos originales (facultatif)"));
    // This caption stands above its control, so it keeps the default alignment and gets its buddy
    // by hand rather than from sideLabel().
    c.Label8->setBuddy(c.DirectoryEdit2);
    c.ButtonImporter = button(tab, "ButtonImporter", 288, QStringLiteral("Importer les photos"));

    // Left, the slideshow's options; right, the optional import of the originals.
    auto* options = new QGridLayout;
    options->addWidget(c.Label6, 0, 0);
    options->addWidget(c.CBZIP, 0, 1);
    options->addWidget(c.Label7, 1, 0);
    options->addWidget(c.CBCommentaires, 1, 1);
    options->addWidget(c.Label10, 2, 0);
    options->addWidget(c.CBPresentation, 2, 1);
    auto* import = new QVBoxLayout;
    import->addWidget(c.Label8);
    import->addWidget(c.DirectoryEdit2);
    auto* middle = new QHBoxLayout;
    middle->addLayout(options);
    middle->addSpacing(24);
    // Only the import column stretches, so a wider window lengthens the folder edit while the
    // options keep their width.
    middle->addLayout(import, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(c.ButtonEtape1);
    // Pushes the two buttons to opposite ends of the row.
    buttons->addStretch(1);
    buttons->addWidget(c.ButtonImporter);

    // Passing the tab makes this its layout; the nested layouts pass to it as they are added.
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(28, 16, 28, 8);
    layout->addWidget(c.Label1);
    layout->addWidget(c.DirectoryEdit1);
    layout->addLayout(middle);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->addWidget(c.MemoEtape1, 1);
}

void buildEtape2(QWidget* tab, Form1Controls& c)
{
    c.EdTitre = edit(tab, "EdTitre", QStringLiteral("Château de Chillon"));
    c.EdSousTitre = edit(tab, "EdSousTitre", QStringLiteral("vu depuis le lac Léman<br>15 juillet 2009"));
    c.CBMode = combo(tab, "CBMode", 366, {QStringLiteral("automatique"), QStringLiteral("manuel")});
    c.EdFilenameZip = edit(tab, "EdFilenameZip", QStringLiteral("Chillon.zip"));
    c.ButtonCreerZip = button(tab, "ButtonCreerZip", 200, QStringLiteral("Créer le fichier ZIP"));
    c.EdSignature = edit(tab, "EdSignature", QStringLiteral("Vandremo"));
    c.ButtonMettreAJourIndex = button(tab, "ButtonMettreAJourIndex", 366, QStringLiteral("Mettre à jour \"index.html\""));
    c.ButtonEtape2 = button(tab, "ButtonEtape2", 366, QStringLiteral("Créer \"index.html\""));
    c.Label5 = label(tab, "Label5", QStringLiteral("Pour éditer \"index.html\", voir ci-dessous"));
    c.MemoIndexHTML = memo(tab, "MemoIndexHTML");
    // Read-only binds the user alone: the program can still replace the text, and the user can
    // still select and copy it.
    c.MemoIndexHTML->setReadOnly(true);

    auto* fields = new QGridLayout;
    // The captions in column 0 keep their own width and the fields take the rest.
    fields->setColumnStretch(1, 1);
    const auto field = [&](int line, const char* labelName, QWidget* control, const QString& caption,
                           QLayout* place = nullptr) {
        fields->addWidget(sideLabel(tab, labelName, control, caption), line, 0);
        if (place)
            fields->addLayout(place, line, 1);
        else
            fields->addWidget(control, line, 1);
    };
    field(0, "EdTitreLabel", c.EdTitre, QStringLiteral("Titre du diaporama"));
    field(1, "EdSousTitreLabel", c.EdSousTitre, QStringLiteral("Sous-titre (<br> désigne un retour à la ligne)"));
    // Built without field(), which does not hand back the caption it creates, because this one is
    // kept in `c`.
    c.Label2 = sideLabel(tab, "Label2", c.CBMode, QStringLiteral("Le diaporama démarre en mode"));
    fields->addWidget(c.Label2, 2, 0);
    // The combo has a fixed width in a stretching column; row() holds it at the left edge of the
    // cell.
    fields->addLayout(row({c.CBMode}), 2, 1);
    auto* zip = new QHBoxLayout;
    zip->addWidget(c.EdFilenameZip, 1);
    zip->addWidget(c.ButtonCreerZip);
    field(3, "EdFilenameZipLabel", c.EdFilenameZip, QStringLiteral("Nom du fichier ZIP"), zip);
    field(4, "EdSignatureLabel", c.EdSignature, QStringLiteral("Signature"));
    // There is no caption on this line, so its column 0 stays empty and the button lines up with
    // the fields.
    fields->addLayout(row({c.ButtonMettreAJourIndex}), 5, 1);
    // Plain label() rather than sideLabel(): this is a remark beside the button, left-aligned and
    // without a buddy.
    fields->addWidget(c.Label5, 6, 0);
    fields->addLayout(row({c.ButtonEtape2}), 6, 1);

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->addLayout(fields);
    layout->addWidget(c.MemoIndexHTML, 1);
}

void buildEtape3(QWidget* tab, Form1Controls& c)
{
    c.LEDuree = edit(tab, "LEDuree", QStringLiteral("5"));
    c.LEDuree->setFixedWidth(40);
    // Kept in a local variable because Form1Controls has no member for it; the tab owns it all the
    // same.
    QLabel* dureeLabel = sideLabel(tab, "LEDureeLabel", c.LEDuree, QStringLiteral("Durée d'affichage d'une image"));
    // Ends the sentence that the caption and the number begin, so the three share one row.
    c.Label4 = label(tab, "Label4", QStringLiteral("secondes (conseillé: 5)."));
    c.ButtonEtape3 = button(tab, "ButtonEtape3", 312, QStringLiteral("Traiter les images"));
    c.FileListBox1 = named(new FileListBox(tab), "FileListBox1");
    // With the list's width fixed, a wider window gives its extra width to the right column.
    c.FileListBox1->setFixedWidth(308);
    c.Image1 = named(new PictureView(tab), "Image1");
    // A fixed 4:3 area (240 / 180), so the layout does not move with the shape of the picture
    // shown.
    c.Image1->setFixedSize(240, 180);
    c.MemoEtape2 = memo(tab, "MemoEtape2");
    c.MemoTampon = memo(tab, "MemoTampon");
    // An explicit hide() lasts when the window is shown, and a hidden widget takes no room in the
    // layout it is added to below. Its text can still be written and read.
    c.MemoTampon->hide();
    // The selected image's caption, under its preview: a few lines, scrolled when longer.
    c.MemoCommentaire = memo(tab, "MemoCommentaire");
    // Replaces the minimum of 80 set by memo() and also caps the height, which leaves the growth
    // of this column to MemoEtape2.
    c.MemoCommentaire->setFixedHeight(110);
    c.MemoCommentaire->setEnabled(false); // until an image of the slideshow is selected
    c.Label9 = label(tab, "Label9", QStringLiteral("Commentaire de l'image sélectionnée"));
    c.Label9->setBuddy(c.MemoCommentaire);

    auto* left = new QVBoxLayout;
    left->addLayout(row({dureeLabel, c.LEDuree, c.Label4}));
    left->addLayout(row({c.ButtonEtape3}));
    left->addWidget(c.FileListBox1, 1);

    auto* preview = new QHBoxLayout;
    // The stretch stands before the picture and so holds it at the right edge.
    preview->addStretch(1);
    preview->addWidget(c.Image1, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addLayout(preview);
    right->addWidget(c.Label9);
    right->addWidget(c.MemoCommentaire);
    // The one stretching item of the column: the preview and the comment box above it have fixed
    // heights.
    right->addWidget(c.MemoEtape2, 1);
    right->addWidget(c.MemoTampon);

    auto* layout = new QHBoxLayout(tab);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(left);
    layout->addSpacing(12);
    layout->addLayout(right, 1);
}

void buildEtape4(QWidget* tab, Form1Controls& c)
{
    c.MemoEtape4 = memo(tab, "MemoEtape4");
    c.Label3 = label(tab, "Label3", QString()); // an empty caption over the report, as designed
    // Label3 is in no layout, so its place is set by hand in the tab's coordinates. Being created
    // after MemoEtape4, it is stacked above it.
    c.Label3->move(12, 24);
    c.ButtonOuvrir = button(tab, "ButtonOuvrir", 288, QStringLiteral("Ouvrir le diaporama"));

    // A fixed choice: a protocol typed in would be none the publication knows.
    c.CBProtocole = named(new QComboBox(tab), "CBProtocole");
    c.CBProtocole->addItems({QStringLiteral("SFTP"), QStringLiteral("FTP avec TLS (FTPS)"),
                             QStringLiteral("FTP sans chiffrement"), QStringLiteral("WebDAV (HTTPS)")});
    // The port's placeholder below is the default of Protocol::Sftp and has to agree with the
    // protocol selected here.
    c.CBProtocole->setCurrentIndex(0);
    c.CBProtocole->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    c.EdServeur = edit(tab, "EdServeur", QString());
    c.EdPort = edit(tab, "EdPort", QString());
    // Shown only while the box is empty; text() then still returns an empty string, not this
    // number.
    c.EdPort->setPlaceholderText(QString::number(defaultPort(Protocol::Sftp)));
    // Takes nothing or up to five digits: "2222" can be typed, a letter or a sixth digit cannot.
    // The edit is given as parent because setValidator() does not take ownership.
    c.EdPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), c.EdPort));
    c.EdPort->setFixedWidth(72);
    c.EdUtilisateur = edit(tab, "EdUtilisateur", QString());
    c.EdMotDePasse = edit(tab, "EdMotDePasse", QString());
    // Masks the display only; text() returns what was typed.
    c.EdMotDePasse->setEchoMode(QLineEdit::Password);
    c.CBMemoriser = named(new QCheckBox(QStringLiteral("Mémoriser le mot de passe"), tab), "CBMemoriser");
    c.EdDossierDistant = edit(tab, "EdDossierDistant", QString());
    c.EdAdressePublique = edit(tab, "EdAdressePublique", QString());
    c.EdAdressePublique->setPlaceholderText(QStringLiteral("https://www.example.org/diaporama/"));
    c.ButtonPublier = button(tab, "ButtonPublier", 288, QStringLiteral("Publier le diaporama"));

    // Three lines under the report, which keeps the rest of the tab.
    auto* target = new QGridLayout;
    // Columns 1 and 3 share the spare width at about 1 to 2, which favours the server and password
    // over the protocol and user. The other columns keep their natural width.
    target->setColumnStretch(1, 1);
    target->setColumnStretch(3, 2);
    target->addWidget(sideLabel(tab, "LabelProtocole", c.CBProtocole, QStringLiteral("Protocole")), 0, 0);
    // The alignment keeps the combo at its own width at the left of a column that stretches.
    target->addWidget(c.CBProtocole, 0, 1, Qt::AlignLeft);
    target->addWidget(sideLabel(tab, "LabelServeur", c.EdServeur, QStringLiteral("Serveur")), 0, 2);
    target->addWidget(c.EdServeur, 0, 3);
    target->addWidget(sideLabel(tab, "LabelPort", c.EdPort, QStringLiteral("Port")), 0, 4);
    target->addWidget(c.EdPort, 0, 5);
    target->addWidget(sideLabel(tab, "LabelUtilisateur", c.EdUtilisateur, QStringLiteral("Utilisateur")), 1, 0);
    target->addWidget(c.EdUtilisateur, 1, 1);
    target->addWidget(sideLabel(tab, "LabelMotDePasse", c.EdMotDePasse, QStringLiteral("Mot de passe")), 1, 2);
    target->addWidget(c.EdMotDePasse, 1, 3);
    // One row high and two columns wide: it fills columns 4 and 5, under the port's caption and
    // box.
    target->addWidget(c.CBMemoriser, 1, 4, 1, 2);
    target->addWidget(sideLabel(tab, "LabelDossierDistant", c.EdDossierDistant, QStringLiteral("Dossier distant")),
                      2, 0);
    // Spans columns 1 to 5, the full width beside the caption.
    target->addWidget(c.EdDossierDistant, 2, 1, 1, 5);
    target->addWidget(sideLabel(tab, "LabelAdressePublique", c.EdAdressePublique,
                                QStringLiteral("Adresse publique du diaporama")),
                      3, 0);
    target->addWidget(c.EdAdressePublique, 3, 1, 1, 5);

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(12, 16, 12, 8);
    // The report is the only item with a stretch, so the publishing fields keep their height and
    // it takes up any change.
    layout->addWidget(c.MemoEtape4, 1);
    layout->addLayout(row({c.ButtonOuvrir}));
    layout->addSpacing(8);
    layout->addLayout(target);
    layout->addLayout(row({c.ButtonPublier}));
}

void buildHelpAndAbout(QWidget* help, QWidget* about, Form1Controls& c)
{
    c.MemoAide = memo(help, "MemoAide", helpLines());
    c.MemoAide->setReadOnly(true);
    // Undoes the permanent scroll bar set by memo(); the text can still be scrolled from the
    // keyboard.
    c.MemoAide->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.MemoAide->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* helpLayout = new QVBoxLayout(help);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    helpLayout->addWidget(c.MemoAide);

    c.MemoAPropos = memo(about, "MemoAPropos", aboutLines());
    c.MemoAPropos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.MemoAPropos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(12, 12, 12, 12);
    aboutLayout->addWidget(c.MemoAPropos);
}

// The job strip, below the tabs so that a job is seen whatever tab is
// shown: the job's name, its bar and "Annuler". Hidden until a job starts.
void buildJobStrip(QWidget* panel, Form1Controls& c)
{
    c.LabelTache = label(panel, "LabelTache", QString());
    // Keeps the bar from shifting when the text changes, as long as the text fits in 200 pixels.
    c.LabelTache->setMinimumWidth(200);
    c.ProgressTache = named(new QProgressBar(panel), "ProgressTache");
    // An empty bar needs a range above zero: with 0 to 0, QProgressBar shows its busy animation
    // instead.
    c.ProgressTache->setRange(0, 1);
    c.ProgressTache->setValue(0);
    c.ProgressTache->setTextVisible(false); // until a job gives it a count
    c.ProgressTache->setFocusPolicy(Qt::NoFocus);
    c.ButtonAnnuler = button(panel, "ButtonAnnuler", 120, QStringLiteral("Annuler"));
    c.ButtonAnnuler->setEnabled(false); // only while a job runs
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->addWidget(c.LabelTache);
    layout->addWidget(c.ProgressTache, 1);
    layout->addWidget(c.ButtonAnnuler);
    // Hiding the panel hides its three children with it and gives its room to the tabs; showing
    // the panel brings them back.
    panel->hide();
}

// The keyboard's way through the window: tab by tab, each in the design's
// order, the controls added since at the end of their tab, then the strip.
void setFocusOrder(const Form1Controls& c)
{
    // Each entry must already have been created. Hidden or disabled controls keep their place here
    // but are passed over by Tab, as MemoTampon is while hidden and MemoCommentaire until it is
    // enabled.
    QWidget* const order[] = {
        c.DirectoryEdit1, c.ButtonEtape1,  c.MemoEtape1,  c.CBZIP,         c.CBCommentaires,
        c.CBPresentation, c.DirectoryEdit2, c.ButtonImporter,
        c.ButtonEtape2,   c.MemoIndexHTML, c.EdTitre,     c.EdSousTitre,   c.CBMode,
        c.EdFilenameZip,  c.EdSignature,   c.ButtonMettreAJourIndex,       c.ButtonCreerZip,
        c.ButtonEtape3,   c.FileListBox1,  c.MemoEtape2,  c.MemoTampon,    c.LEDuree,
        c.MemoCommentaire,
        c.MemoEtape4,     c.ButtonOuvrir,  c.CBProtocole, c.EdServeur,     c.EdPort,
        c.EdUtilisateur,  c.EdMotDePasse,  c.CBMemoriser, c.EdDossierDistant, c.EdAdressePublique, c.ButtonPublier,
        c.MemoAide,       c.MemoAPropos,
        c.ButtonAnnuler,
    };
    // Links neighbours from front to back: the first step puts ButtonEtape1 after DirectoryEdit1,
    // the next MemoEtape1 after ButtonEtape1. The direction matters, since each call moves its
    // second widget behind the first; run backwards, a widget would leave its successor behind.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace

// Sets up the frame first, the tabs above the job strip, then fills each page. A page has to exist
// before its builder runs, because the builder parents controls to it and installs its layout.
void buildForm1(QWidget* form, Form1Controls& c)
{
    c.PageControl1 = new QTabWidget(form);
    c.PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(8, 8, 8, 1);
    // The stretch gives the tabs all spare height, so the strip below stays as low as its contents
    // allow.
    layout->addWidget(c.PageControl1, 1);
    c.PanelTache = named(new QWidget(form), "PanelTache");
    layout->addWidget(c.PanelTache);

    c.TabSheetEtape1 = addTab(c.PageControl1, "TabSheetEtape1", QStringLiteral("Etape 1"));
    buildEtape1(c.TabSheetEtape1, c);
    c.TabSheetEtape2 = addTab(c.PageControl1, "TabSheetEtape2", QStringLiteral("Etape 2"));
    buildEtape2(c.TabSheetEtape2, c);
    c.TabSheetEtape3 = addTab(c.PageControl1, "TabSheetEtape3", QStringLiteral("Etape 3"));
    buildEtape3(c.TabSheetEtape3, c);
    c.TabSheetEtape4 = addTab(c.PageControl1, "TabSheetEtape4", QStringLiteral("Etape 4"));
    buildEtape4(c.TabSheetEtape4, c);
    // Both pages are added before the one builder that fills them. "Aide" is TabSheet2 and comes
    // before "A propos", TabSheet1.
    c.TabSheet2 = addTab(c.PageControl1, "TabSheet2", QStringLiteral("Aide"));
    c.TabSheet1 = addTab(c.PageControl1, "TabSheet1", QStringLiteral("A propos"));
    buildHelpAndAbout(c.TabSheet2, c.TabSheet1, c);
    buildJobStrip(c.PanelTache, c);

    // Has to follow all the builders, the job strip's included, because it links controls from
    // every one of them.
    setFocusOrder(c);
    c.PageControl1->setCurrentWidget(c.TabSheet1); // the design's active tab; start-up shows "Etape 1"
}
