#pragma once

#include "shell/form_controls.h"

#include <QString>
#include <QWidget>

// The main window. Its controls are the program's whole state; each handler
// reads the controls it needs, calls the step's code and writes the results
// back into controls.
class TForm1 : public QWidget, public Form1Controls {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // The user's profile folder, read once at creation.
    QString DossierUser;

    void FormCreate();
    void ButtonEtape1Click();
    void ButtonMettreAJourIndexClick();
    void ButtonEtape2Click();
    void ButtonEtape3Click();
    void CBZIPChange();
    void CBCommentairesChange();
    void CBModeChange();
    void EdTitreChange();
    void EdSousTitreChange();
    void EdFilenameZipChange();
    void EdSignatureChange();

private:
    void connectHandlers();
    void lockTemplate();
    void showProgress(int done, int count);
};
