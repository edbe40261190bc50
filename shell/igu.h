#pragma once

#include "jobs/job_runner.h"
#include "publish/password_store.h"
#include "shell/control_lock.h"
#include "shell/form_design.h"
#include "shell/guarded.h"
#include "shell/job_strip.h"
#include "shell/record_keeper.h"
#include "slides/modern/presentation.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;

// The main window. Each handler reads the controls it needs, calls the
// step's code and writes the results back into controls. Besides them the
// window keeps only what one handler leaves for a later one: the slideshow
// its fields belong to and what of it has yet to reach its record, the
// passwords of this session, what it last put into the cover box, and the
// job under way.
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
    void CBPresentationChange();
    void EdTitreChange();
    void EdSousTitreChange();
    void EdFilenameZipChange();
    void EdSignatureChange();
    void ButtonImporterClick();
    void ButtonCreerZipClick();
    void ButtonAnnulerClick();
    void ButtonOuvrirClick();
    void ButtonPublierClick();
    void CBProtocoleChange();
    void EdServeurChange();
    void FileListBox1Change();
    void MemoCommentaireChange();

    // Writes into the slideshow's record, now, the caption typed and the
    // fields changed since it was last written. A pause in typing, another
    // image, the start of a job and closing the window do it by themselves.
    void saveRecord();
    // The pause in typing after which the record is written: restarted by
    // every change of the caption or of a field the record keeps.
    QTimer& recordTimer() { return *recordTimer_; }

    // The runner of the window's long jobs; one job runs at a time.
    JobRunner& jobs() { return *jobs_; }

protected:
    // Closing during a job cancels it and waits for its workers first.
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs a long job with the controls it depends on locked and "Annuler"
    // enabled for its length; the strip below the tabs shows `name` and its
    // progress: its items as they are delivered, or the steps it posts.
    void startJob(const QString& name, JobRunner::Job job);

    // What a job's end does with the Error that failed it, instead of the
    // default error dialog, as a future's failure handler for that type.
    using JobFailed = std::function<void(const Error& error)>;

    // The one end of every job, to give the job as its `finished`, in the
    // manner of a future's continuations: `always` first, however the job
    // ended; then a cancelled job shows where it stopped, a failed one goes
    // to `failed` when it failed with an Error and `failed` is given, else
    // raises its error into the default error dialog, and only a completed
    // one goes on to `completed`, with the values the job hands over.
    template <typename Completed>
    auto jobEnd(Completed completed, std::function<void()> always = {}, JobFailed failed = {})
    {
        return guardedResult([this, completed = std::move(completed), always = std::move(always),
                              failed = std::move(failed)](const JobRunner::Result& result, const auto&... values) {
            if (always)
                always();
            if (jobCompleted(result, failed))
                completed(values...);
        });
    }
    // Shows the job's end in the strip; hands the Error of a failed job to
    // `failed` when given, and rethrows any other.
    bool jobCompleted(const JobRunner::Result& result, const JobFailed& failed);

    void jobRunningChanged(bool running);
    void connectHandlers();
    void lockTemplate();
    // Puts `text`, `presentation`'s template or its update, into the cover box.
    void showCover(Presentation presentation, const QString& text);
    // The cover box takes the chosen presentation's template, asking first
    // when the user edited the text it holds by hand.
    void showPresentationCover();
    // A job is about to work on `folder`: what the window keeps goes into
    // its record first, so that the job's own copy of the record has it.
    void saveRecordForJob(const QString& folder);
    // Shows the captions and fields that `folder`'s record keeps.
    void openRecord(const QString& folder);
    // The slideshow whose captions the box edits: the one whose image folder
    // the list shows, or none.
    QString captionFolder() const;
    void showCaptionBoxState();
    // Points the file list at `folder` and reads it, whether or not it already showed that folder.
    void showFolderInList(const QString& folder);
    // The captions `folder`'s record holds; none when it has no record or one that cannot be read.
    QMap<QString, QString> slideshowCaptions(const QString& folder);
    // The fields as the record keeps them, with what the window knows besides its controls.
    SlideshowFields keptFields() const;
    // "Publier" is there for a server to publish to, once rclone is installed and no job runs.
    void showPublishState();
    // The password of the target "Etape 4" now names, when this session or the keyring knows it.
    void fillPassword();
    // Whether the user already agreed to publish `folder` over FTP without encryption.
    bool clearFtpAcceptedFor(const QString& folder);

    JobRunner* jobs_;
    ControlLock jobLock_;
    JobStrip strip_;
    RecordKeeper keeper_;
    QTimer* recordTimer_;
    // The slideshow the window's fields belong to: the folder last opened
    // with "Continuer" or given to a job.
    QString slideshow_;
    // That slideshow's own answer to the question about FTP without encryption.
    bool clearFtpAccepted_ = false;
    PasswordStore passwords_;
    // What the program last put into the cover box, and for which
    // presentation: a text that differs from it holds the user's edits.
    Presentation coverPresentation_ = Presentation::Classic;
    QString coverShown_;
};
