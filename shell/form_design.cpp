// The window's design: every control with its kind, texts, defaults and
// place, one builder per tab. Geometry is the design's, in pixels within
// the tab; each tab scrolls when the window is made smaller than that.
#include "shell/form_controls.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/help_texts.h"
#include "shell/picture_view.h"
#include "text/lines.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The controls reach 786 pixels down and 1200 across: below that
// size a tab scrolls, above it the controls keep their places.
constexpr QSize tabContentSize(1200, 786);

template <typename Control>
Control* place(Control* control, const char* name, int left, int top, int width, int height)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QLabel* plainLabel(QWidget* tab, const QString& caption)
{
    auto* result = new QLabel(caption, tab);
    result->setTextFormat(Qt::PlainText); // "<br>" in a caption is text, not markup
    result->adjustSize();
    return result;
}

QLabel* label(QWidget* tab, const char* name, int left, int top, const QString& caption)
{
    auto* result = plainLabel(tab, caption);
    result->setObjectName(QLatin1String(name));
    result->move(left, top);
    return result;
}

// A caption that names the control beside it: it ends just left of the
// control, whatever width the system's font gives it.
QLabel* sideLabel(QWidget* tab, const char* name, const QWidget* control, const QString& caption)
{
    auto* result = plainLabel(tab, caption);
    result->setObjectName(QLatin1String(name));
    const QRect place = control->geometry();
    result->move(place.left() - result->width() - 6, place.top() + (place.height() - result->height()) / 2);
    return result;
}

// An edit with its caption on its left, the caption being the edit's buddy.
QLineEdit* labelledEdit(QWidget* tab, const char* name, int left, int top, int width, const QString& caption,
                        const QString& text)
{
    auto* edit = place(new QLineEdit(text, tab), name, left, top, width, 23);
    const QByteArray labelName = QByteArray(name) + "Label";
    QLabel* side = sideLabel(tab, labelName.constData(), edit, caption);
    side->setBuddy(edit);
    if (side->x() < 4) { // a wider font than the design's: the edit makes room for its caption
        edit->move(edit->x() + 4 - side->x(), edit->y());
        side->move(4, side->y());
    }
    return edit;
}

QPlainTextEdit* memo(QWidget* tab, const char* name, int left, int top, int width, int height,
                     const QStringList& lines = {})
{
    auto* box = place(new QPlainTextEdit(tab), name, left, top, width, height);
    box->setTabChangesFocus(true); // Tab moves on to the next control, as in every box of the window
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setPlainText(textOf(lines));
    return box;
}

QPushButton* button(QWidget* tab, const char* name, int left, int top, int width, const QString& caption)
{
    return place(new QPushButton(caption, tab), name, left, top, width, 25);
}

// A tab page whose controls sit on a fixed-size sheet inside a scroll area.
QWidget* addTab(QTabWidget* pages, const char* name, const QString& caption, QWidget*& sheet)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    sheet = new QWidget;
    sheet->setMinimumSize(tabContentSize);
    scroll->setWidget(sheet);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    pages->addTab(page, caption);
    return page;
}

void buildEtape1(QWidget* tab, Form1Controls& c)
{
    c.Label1 = label(tab, "Label1", 28, 23,
                     QStringLiteral("Créer ou sélectionner le dossier du diaporama (cliquer sur l'icône)"));
    c.DirectoryEdit1 = place(new DirectoryEdit(tab), "DirectoryEdit1", 28, 48, 992, 23);
    c.CBZIP = place(makeOptionCombo(tab, {QStringLiteral("Avec ZIP"), QStringLiteral("Sans ZIP")}, 0), "CBZIP",
                    316, 81, 288, 23);
    c.Label6 = sideLabel(tab, "Label6", c.CBZIP, QStringLiteral("Diaporama accompagné d'un fichier compressé ZIP"));
    c.CBCommentaires = place(makeOptionCombo(tab,
                                             {QStringLiteral("Sans colonne pour commentaires (diaporama)"),
                                              QStringLiteral("Avec colonne pour commentaires (narration)")},
                                             0),
                             "CBCommentaires", 316, 112, 288, 23);
    c.Label7 = sideLabel(tab, "Label7", c.CBCommentaires, QStringLiteral("Colonne pour les commentaires"));
    c.ButtonEtape1 = button(tab, "ButtonEtape1", 28, 160, 288, QStringLiteral("Continuer"));
    c.MemoEtape1 = memo(tab, "MemoEtape1", 28, 200, 992, 586, {QString()});
    c.Label8 = label(tab, "Label8", 640, 85, QStringLiteral("Dossier des photos originales (facultatif)"));
    c.DirectoryEdit2 = place(new DirectoryEdit(tab), "DirectoryEdit2", 640, 112, 380, 23);
    c.Label8->setBuddy(c.DirectoryEdit2);
    c.ButtonImporter = button(tab, "ButtonImporter", 732, 160, 288, QStringLiteral("Importer les photos"));
}

void buildEtape2(QWidget* tab, Form1Controls& c)
{
    c.EdTitre = labelledEdit(tab, "EdTitre", 292, 16, 904, QStringLiteral("Titre du diaporama"),
                             QStringLiteral("Château de Chillon"));
    c.EdSousTitre = labelledEdit(tab, "EdSousTitre", 292, 48, 904,
                                 QStringLiteral("Sous-titre (<br> désigne un retour à la ligne)"),
                                 QStringLiteral("vu depuis le lac Léman<br>15 juillet 2009"));
    c.CBMode = place(makeOptionCombo(tab, {QStringLiteral("automatique"), QStringLiteral("manuel")}, 0), "CBMode",
                     292, 80, 366, 23);
    c.Label2 = sideLabel(tab, "Label2", c.CBMode, QStringLiteral("Le diaporama démarre en mode"));
    c.EdFilenameZip = labelledEdit(tab, "EdFilenameZip", 292, 112, 604, QStringLiteral("Nom du fichier ZIP"),
                                   QStringLiteral("Chillon.zip"));
    c.ButtonCreerZip = button(tab, "ButtonCreerZip", 904, 111, 292, QStringLiteral("Créer le fichier ZIP"));
    c.EdSignature = labelledEdit(tab, "EdSignature", 292, 144, 904, QStringLiteral("Signature"),
                                 QStringLiteral("Vandremo"));
    c.ButtonMettreAJourIndex = button(tab, "ButtonMettreAJourIndex", 292, 176, 366,
                                      QStringLiteral("Mettre à jour \"index.html\""));
    c.ButtonEtape2 = button(tab, "ButtonEtape2", 292, 208, 366, QStringLiteral("Créer \"index.html\""));
    c.Label5 = label(tab, "Label5", 12, 217, QStringLiteral("Pour éditer \"index.html\", voir ci-dessous"));
    c.MemoIndexHTML = memo(tab, "MemoIndexHTML", 12, 248, 1184, 536);
    c.MemoIndexHTML->setReadOnly(true);
}

void buildEtape3(QWidget* tab, Form1Controls& c)
{
    c.LEDuree = labelledEdit(tab, "LEDuree", 172, 24, 32, QStringLiteral("Durée d'affichage d'une image"),
                             QStringLiteral("5"));
    c.Label4 = label(tab, "Label4", c.LEDuree->geometry().right() + 9, 31, QStringLiteral("secondes (conseillé: 5)."));
    c.ButtonEtape3 = button(tab, "ButtonEtape3", 12, 56, 312, QStringLiteral("Traiter les images"));
    c.ButtonAnnuler = button(tab, "ButtonAnnuler", 336, 56, 152, QStringLiteral("Annuler"));
    c.ButtonAnnuler->setEnabled(false); // only while a job runs
    c.FileListBox1 = place(new FileListBox(tab), "FileListBox1", 12, 96, 308, 682);
    c.Image1 = place(new PictureView(tab), "Image1", 620, 8, 240, 180);
    c.ProgressEtape3 = place(new QProgressBar(tab), "ProgressEtape3", 880, 165, 316, 23);
    c.ProgressEtape3->setRange(0, 1);
    c.ProgressEtape3->setValue(0);
    c.ProgressEtape3->setFormat(QStringLiteral("%v / %m"));
    c.ProgressEtape3->setTextVisible(false); // until a run gives it a count
    c.ProgressEtape3->setFocusPolicy(Qt::NoFocus);
    c.MemoEtape2 = memo(tab, "MemoEtape2", 340, 200, 856, 480);
    c.MemoTampon = memo(tab, "MemoTampon", 340, 688, 856, 90);
    c.MemoTampon->hide();
}

void buildEtape4(QWidget* tab, Form1Controls& c)
{
    c.MemoEtape4 = memo(tab, "MemoEtape4", 12, 16, 1184, 716);
    c.Label3 = label(tab, "Label3", 12, 24, QString());
    c.ButtonOuvrir = button(tab, "ButtonOuvrir", 12, 744, 288, QStringLiteral("Ouvrir le diaporama"));
}

void buildHelpAndAbout(QWidget* help, QWidget* about, Form1Controls& c)
{
    c.MemoAide = memo(help, "MemoAide", 0, 0, 1200, 778, helpLines());
    c.MemoAide->setReadOnly(true);
    c.MemoAide->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.MemoAide->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.MemoAPropos = memo(about, "MemoAPropos", 12, 12, 1184, 762, aboutLines());
    c.MemoAPropos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.MemoAPropos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The keyboard's way through the window: tab by tab, each in the design's order.
void setFocusOrder(const Form1Controls& c)
{
    QWidget* const order[] = {
        c.DirectoryEdit1, c.ButtonEtape1,  c.MemoEtape1,  c.CBZIP,         c.CBCommentaires,
        c.DirectoryEdit2, c.ButtonImporter,
        c.ButtonEtape2,   c.MemoIndexHTML, c.EdTitre,     c.EdSousTitre,   c.CBMode,
        c.EdFilenameZip,  c.EdSignature,   c.ButtonMettreAJourIndex,       c.ButtonCreerZip,
        c.ButtonEtape3,   c.FileListBox1,  c.MemoEtape2,  c.MemoTampon,    c.LEDuree,
        c.ButtonAnnuler,
        c.MemoEtape4,     c.ButtonOuvrir,  c.MemoAide,    c.MemoAPropos,
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace

void buildForm1(QWidget* form, Form1Controls& c)
{
    c.PageControl1 = new QTabWidget(form);
    c.PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(8, 8, 8, 1);
    layout->addWidget(c.PageControl1);

    QWidget* sheet = nullptr;
    c.TabSheetEtape1 = addTab(c.PageControl1, "TabSheetEtape1", QStringLiteral("Etape 1"), sheet);
    buildEtape1(sheet, c);
    c.TabSheetEtape2 = addTab(c.PageControl1, "TabSheetEtape2", QStringLiteral("Etape 2"), sheet);
    buildEtape2(sheet, c);
    c.TabSheetEtape3 = addTab(c.PageControl1, "TabSheetEtape3", QStringLiteral("Etape 3"), sheet);
    buildEtape3(sheet, c);
    c.TabSheetEtape4 = addTab(c.PageControl1, "TabSheetEtape4", QStringLiteral("Etape 4"), sheet);
    buildEtape4(sheet, c);
    c.TabSheet2 = addTab(c.PageControl1, "TabSheet2", QStringLiteral("Aide"), sheet);
    QWidget* helpSheet = sheet;
    c.TabSheet1 = addTab(c.PageControl1, "TabSheet1", QStringLiteral("A propos"), sheet);
    buildHelpAndAbout(helpSheet, sheet, c);

    setFocusOrder(c);
    c.PageControl1->setCurrentWidget(c.TabSheet1); // the design's active tab; start-up shows "Etape 1"
}
