#pragma once

#include "shell/control_lock.h"
#include "shell/form_controls.h"
#include "jobs/job_runner.h"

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
    void ButtonImporterClick();
    void ButtonCreerZipClick();
    void ButtonAnnulerClick();
    void ButtonOuvrirClick();

    // The runner of the window's long jobs; one job runs at a time.
    JobRunner& jobs() { return *jobs_; }

protected:
    // Closing during a job cancels it and waits for its workers first.
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs a long job with the controls it depends on locked; "Annuler"
    // is enabled for its length.
    void startJob(JobRunner::Job job);
    void jobRunningChanged(bool running);
    void connectHandlers();
    void lockTemplate();
    void showProgress(int done, int count, bool cancelled = false);
    // Points the file list at `folder` and reads it, whether or not it already showed that folder.
    void showFolderInList(const QString& folder);

    JobRunner* jobs_;
    ControlLock jobLock_;
};
