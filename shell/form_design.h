#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class DirectoryEdit;
class FileListBox;
class PictureView;

// Every control of the main window, named as the window's design names them.
struct Form1Controls {
    QTabWidget* PageControl1 = nullptr;

    QWidget* TabSheetEtape1 = nullptr;
    QLabel* Label1 = nullptr;
    DirectoryEdit* DirectoryEdit1 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* CBZIP = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* CBCommentaires = nullptr;
    QLabel* Label10 = nullptr;
    QComboBox* CBPresentation = nullptr;
    QPushButton* ButtonEtape1 = nullptr;
    QPlainTextEdit* MemoEtape1 = nullptr;
    QLabel* Label8 = nullptr;
    DirectoryEdit* DirectoryEdit2 = nullptr;
    QPushButton* ButtonImporter = nullptr;

    QWidget* TabSheetEtape2 = nullptr;
    QLineEdit* EdTitre = nullptr;
    QLineEdit* EdSousTitre = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* CBMode = nullptr;
    QLineEdit* EdFilenameZip = nullptr;
    QLineEdit* EdSignature = nullptr;
    QPushButton* ButtonMettreAJourIndex = nullptr;
    QPushButton* ButtonEtape2 = nullptr;
    QLabel* Label5 = nullptr;
    QPlainTextEdit* MemoIndexHTML = nullptr;
    QPushButton* ButtonCreerZip = nullptr;

    QWidget* TabSheetEtape3 = nullptr;
    QLineEdit* LEDuree = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* ButtonEtape3 = nullptr;
    FileListBox* FileListBox1 = nullptr;
    PictureView* Image1 = nullptr;
    QPlainTextEdit* MemoEtape2 = nullptr;
    QPlainTextEdit* MemoTampon = nullptr;
    QLabel* Label9 = nullptr;
    QPlainTextEdit* MemoCommentaire = nullptr;

    QWidget* TabSheetEtape4 = nullptr;
    QPlainTextEdit* MemoEtape4 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* ButtonOuvrir = nullptr;
    // Publishing: where to, and the login.
    QComboBox* CBProtocole = nullptr;
    QLineEdit* EdServeur = nullptr;
    QLineEdit* EdPort = nullptr;
    QLineEdit* EdUtilisateur = nullptr;
    QLineEdit* EdMotDePasse = nullptr;
    QCheckBox* CBMemoriser = nullptr;
    QLineEdit* EdDossierDistant = nullptr;
    // Where the published folder is seen, for the modern presentation's sharing tags.
    QLineEdit* EdAdressePublique = nullptr;
    QPushButton* ButtonPublier = nullptr;

    QWidget* TabSheet2 = nullptr;
    QPlainTextEdit* MemoAide = nullptr;
    QWidget* TabSheet1 = nullptr;
    QPlainTextEdit* MemoAPropos = nullptr;

    // The job strip below the tabs.
    QWidget* PanelTache = nullptr;
    QLabel* LabelTache = nullptr;
    QProgressBar* ProgressTache = nullptr;
    QPushButton* ButtonAnnuler = nullptr;
};

// Builds the window's controls with their design-time texts, defaults,
// geometry and keyboard focus order inside `form`.
void buildForm1(QWidget* form, Form1Controls& controls);
