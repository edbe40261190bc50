/*
 * Turns the signals of the window's controls into the steps of making a slideshow: a handler
 * collects field values, passes them to the step's code and writes the report into a memo. Short
 * steps run inside the handler, while image processing, import, archive and publication go through
 * startJob and come back through jobEnd. The member slideshow_ decides which folder's record
 * receives fields and captions, so the order of switching it and saving matters: ButtonEtape1Click
 * saves before the switch, saveRecordForJob after it. While a job runs the controls are locked and
 * saveRecord does nothing.
 */
#include "shell/igu.h"

#include "cover/cover_save.h"
#include "folder/slideshow_folder.h"
#include "photos/import_job.h"
#include "photos/report_lines.h"
#include "photos/zip_job.h"
#include "publish/publication_job.h"
#include "publish/user_environment.h"
#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "shell/message_box.h"
#include "shell/picture_view.h"
#include "shell/tab_keys.h"
#include "shell/user_profile.h"
#include "shell/window_fields.h"
#include "shell/window_size.h"
#include "slides/display_time.h"
#include "slides/modern/cover_share_tags.h"
#include "slides/modern/modern_run.h"
#include "slides/slide_report.h"
#include "slides/slide_run.h"
#include "text/error.h"
#include "text/path.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace {

// Long enough not to write at every key, short enough that a crash soon
// after typing stopped loses nothing.
constexpr int recordPause = 1000;

} // namespace

// The order counts: buildForm1 makes the controls, so the strip, the first cover text and the
// connections can only follow it. The runner and the timer are children of the window, which
// deletes them.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent), jobs_(new JobRunner(QThread::idealThreadCount(), this)), recordTimer_(new QTimer(this))
{
    recordTimer_->setSingleShot(true);
    recordTimer_->setInterval(recordPause);
    connect(recordTimer_, &QTimer::timeout, this, &TForm1::saveRecord);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kelvora"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen an empty rectangle is passed on instead of reading a null pointer.
    setGeometry(initialWindowGeometry(screen ? screen->availableGeometry() : QRect()));
    buildForm1(this, *this);
    strip_ = JobStrip(PanelTache, LabelTache, ProgressTache);
    // Gives coverPresentation_ and coverShown_ their first real values, against which
    // showPresentationCover later detects edits made by hand.
    showCover(Presentation::Classic, presentationCoverTemplate(Presentation::Classic));
    connectHandlers();
    connect(jobs_, &JobRunner::runningChanged, this, &TForm1::jobRunningChanged);
    addTabSwitchKeys(this, PageControl1);
    FormCreate();
    // The handlers run only on a change, so the button's first state, with the server field as
    // built, has to be set explicitly.
    showPublishState();
}

void TForm1::connectHandlers()
{
    using Handler = void (TForm1::*)();
    // The wrapped handler takes no arguments. Qt drops the arguments a slot does not accept, so
    // the same wrapper fits clicked(bool), activated(int) and textChanged(QString).
    const auto guard = [this](Handler handler) { return guarded([this, handler] { (this->*handler)(); }); };

    const auto onClick = [&](QPushButton* button, Handler handler) {
        connect(button, &QPushButton::clicked, this, guard(handler));
    };
    onClick(ButtonEtape1, &TForm1::ButtonEtape1Click);
    onClick(ButtonMettreAJourIndex, &TForm1::ButtonMettreAJourIndexClick);
    onClick(ButtonEtape2, &TForm1::ButtonEtape2Click);
    onClick(ButtonEtape3, &TForm1::ButtonEtape3Click);
    onClick(ButtonImporter, &TForm1::ButtonImporterClick);
    onClick(ButtonCreerZip, &TForm1::ButtonCreerZipClick);
    onClick(ButtonAnnuler, &TForm1::ButtonAnnulerClick);
    onClick(ButtonOuvrir, &TForm1::ButtonOuvrirClick);
    onClick(ButtonPublier, &TForm1::ButtonPublierClick);

    // A combo changes by the user's choice or typing, never by the program.
    const auto onUserChange = [&](QComboBox* combo, Handler handler) {
        // Neither signal follows a change made by code, which is why openRecord calls CBZIPChange
        // itself after restoring the fields. lineEdit() is null for a combo that is not editable,
        // so only editable ones may be passed here.
        connect(combo, &QComboBox::activated, this, guard(handler));
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, guard(handler));
    };
    onUserChange(CBZIP, &TForm1::CBZIPChange);
    onUserChange(CBCommentaires, &TForm1::CBCommentairesChange);
    onUserChange(CBMode, &TForm1::CBModeChange);
    connect(CBPresentation, &QComboBox::activated, this, guard(&TForm1::CBPresentationChange));

    const auto onTextChange = [&](QLineEdit* edit, Handler handler) {
        // Unlike the combo signals above, textChanged also fires when the program sets the text,
        // so restoring a record runs these handlers too.
        connect(edit, &QLineEdit::textChanged, this, guard(handler));
    };
    onTextChange(EdTitre, &TForm1::EdTitreChange);
    onTextChange(EdSousTitre, &TForm1::EdSousTitreChange);
    onTextChange(EdFilenameZip, &TForm1::EdFilenameZipChange);
    onTextChange(EdSignature, &TForm1::EdSignatureChange);

    connect(CBProtocole, &QComboBox::activated, this, guard(&TForm1::CBProtocoleChange));
    onTextChange(EdServeur, &TForm1::EdServeurChange);
    // A target typed in full may be one whose password the keyring holds.
    for (QLineEdit* edit : {EdServeur, EdPort, EdUtilisateur})
        connect(edit, &QLineEdit::editingFinished, this, guard(&TForm1::fillPassword));

    connect(FileListBox1, &QListWidget::itemSelectionChanged, this, guard(&TForm1::FileListBox1Change));
    // The caption box depends on the listed folder as well as on the selected name, so a new
    // reading of the list has to be handled even if the selection did not change.
    connect(FileListBox1, &FileListBox::listed, this, guard(&TForm1::FileListBox1Change));
    connect(MemoCommentaire, &QPlainTextEdit::textChanged, this, guard(&TForm1::MemoCommentaireChange));

    // Every change of a field the record keeps waits for the same pause as the caption.
    const auto restartTimer = [this] { recordTimer_->start(); };
    // Each start() begins the full pause again: ten keys typed 200 ms apart lead to a single
    // write, one second after the last of them.
    for (QLineEdit* edit : {EdTitre, EdSousTitre, EdFilenameZip, EdSignature, LEDuree, DirectoryEdit2->lineEdit(),
                            EdServeur, EdPort, EdUtilisateur, EdDossierDistant, EdAdressePublique})
        connect(edit, &QLineEdit::textChanged, this, restartTimer);
    for (QComboBox* combo : {CBMode, CBZIP, CBCommentaires}) {
        connect(combo, &QComboBox::activated, this, restartTimer);
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, restartTimer);
    }
    for (QComboBox* combo : {CBPresentation, CBProtocole})
        connect(combo, &QComboBox::activated, this, restartTimer);
    connect(CBMemoriser, &QCheckBox::toggled, this, restartTimer);
}

// Called by the constructor once the handlers are connected. slideshow_ is still empty at this
// point, so captionFolder gives no folder and no caption can be edited until a slideshow is opened
// or given to a job.
void TForm1::FormCreate()
{
    PageControl1->setCurrentWidget(TabSheetEtape1);
    DirectoryEdit1->setFocus(); // the keyboard starts where the step starts, not on the tab bar
    DossierUser = userProfileFolder();
    DirectoryEdit1->setRootDir(DossierUser);
    FileListBox1->setDirectory(DossierUser);
}

void TForm1::ButtonEtape1Click()
{
    const QString folder = DirectoryEdit1->text();
    keeper_.recheck(folder); // the user may have mended or removed its record since
    saveRecord(); // into the slideshow shown until now, before another one's fields replace its own
    MemoEtape1->clear();
    // If this throws, the guard shows the error and the rest is skipped: slideshow_ still names
    // the former slideshow, because openRecord, which switches it, comes last.
    createSlideshowFolders(folder);
    appendLines(MemoEtape1, preparationInstructions(folder, selectionIndex(CBZIP) == 0));
    // The list must show the new image folder before openRecord runs, since captionFolder compares
    // the two to decide whether captions can be edited.
    FileListBox1->setDirectory(imageFolderOf(folder));
    MemoEtape4->clear();
    openRecord(folder);
}

void TForm1::ButtonMettreAJourIndexClick()
{
    // The text can be edited from here until one of the cover's fields changes or step 2 saves the
    // page; both make it read-only again.
    MemoIndexHTML->setReadOnly(false);
    const CoverFields fields{EdTitre->text(),       EdSousTitre->text(),     EdFilenameZip->text(),
                             EdSignature->text(),   selectionIndex(CBMode), selectionIndex(CBZIP)};
    const Presentation presentation = presentationAt(CBPresentation->currentIndex());
    // Only the modern cover gets share tags, built from the public address, the title and the
    // captions in the record; the classic one is updated with an empty string.
    const QString tags = presentation == Presentation::Modern
        ? coverShareTags(EdAdressePublique->text().trimmed(), EdTitre->text(), DirectoryEdit1->text(),
                         slideshowCaptions(DirectoryEdit1->text()))
        : QString();
    showCover(presentation, updatedPresentationCover(presentation, memoText(MemoIndexHTML), fields, tags));
}

// Report and tab change come after the save, so a save that throws leaves the user on the current
// tab with the error shown.
void TForm1::ButtonEtape2Click()
{
    MemoIndexHTML->setReadOnly(true);
    FileListBox1->reread();
    saveCoverPage(DirectoryEdit1->text(), memoText(MemoIndexHTML));
    appendLines(MemoEtape4, coverReport(DirectoryEdit1->text()));
    PageControl1->setCurrentWidget(TabSheetEtape3);
}

void TForm1::ButtonEtape3Click()
{
    // Has to come before slideshowCaptions below, which reads the record: a caption typed just
    // before the click would otherwise be absent from the pages.
    saveRecordForJob(DirectoryEdit1->text());
    const QString delay = checkedDisplayTime(LEDuree->text());
    // The field is rewritten with the checked value only when it differs, so the user sees the
    // duration the pages really use.
    if (delay != LEDuree->text())
        LEDuree->setText(delay);
    const bool withComments = selectionIndex(CBCommentaires) == 1;
    // The record's captions are those of the slideshow's own images, not of another folder's.
    QMap<QString, QString> captions;
    if (FileListBox1->directory() == imageFolderOf(DirectoryEdit1->text()))
        captions = slideshowCaptions(DirectoryEdit1->text());
    // The values are copied out of the controls because the job outlives this handler; the
    // completion handler keeps its own copy of the run for the same reason.
    const SlideRun run{DirectoryEdit1->text(), FileListBox1->directory(), FileListBox1->entries(), delay, withComments,
                       captions};
    const int count = int(run.names.size());
    const auto shown = [this, count](int index, const Picture& picture) {
        Image1->showPicture(picture);
        strip_.step(index, count);
    };
    const bool modern = presentationAt(CBPresentation->currentIndex()) == Presentation::Modern;
    // The modern pages have no column to edit by hand: their captions come from the caption box.
    const auto completed = [this, run, commentsByHand = run.withComments && !modern] {
        appendLines(MemoEtape4, slideReport(run.slideshowFolder, commentsByHand));
        FileListBox1->setDirectory(run.slideshowFolder);
        PageControl1->setCurrentWidget(TabSheetEtape4);
    };
    const ModernRun modernRun{run, EdTitre->text(), EdAdressePublique->text().trimmed()};
    // Both kinds of page share the progress callback and the completion handler, and differ only
    // in the job that is built.
    JobRunner::Job job = modern ? modernGenerationJob(*jobs_, modernRun, shown, jobEnd(completed))
                                : slideGenerationJob(*jobs_, run, shown, jobEnd(completed));
    startJob(QStringLiteral("Traitement des images"), std::move(job));
}

void TForm1::ButtonImporterClick()
{
    const QString folder = DirectoryEdit1->text();
    saveRecordForJob(folder);
    // This refusal and the two below report into the memo and return before startJob, so the
    // controls are never locked for an import that has nothing to do.
    if (folder.isEmpty()) {
        appendLines(MemoEtape1, noSlideshowFolderLines());
        return;
    }
    const PhotoImport import =
        planPhotoImport(DirectoryEdit2->text(), folder, selectionIndex(CBCommentaires) == 1,
                        presentationAt(CBPresentation->currentIndex()) == Presentation::Modern);
    if (import.originalsAreImages) {
        appendLines(MemoEtape1, originalsInImageFolderLines(import.originalsFolder));
        return;
    }
    const int count = import.count();
    if (count == 0) {
        appendLines(MemoEtape1, noPhotoLines(import.originalsFolder));
        return;
    }
    // The import goes on without a record it cannot read, and leaves it as it is.
    if (import.recordError)
        keeper_.unreadable(folder, *import.recordError);
    // The folders are made only once at least one photo is known to be importable, not for a
    // refused or empty import.
    createSlideshowFolders(folder);
    // The progress callback and the completion handler are separate copies inside the job, so they
    // share one counter through the pointer; an int captured by value would still be zero at the
    // end. With 12 photos and 2 skipped, the report counts 10.
    auto skipped = std::make_shared<int>(0);
    const auto imported = [this, count, skipped](int index, const QString& skippedLine) {
        if (!skippedLine.isEmpty()) {
            appendLines(MemoEtape1, {skippedLine});
            ++*skipped;
        }
        // The index starts at zero: of 12 photos the first gives step 1 of 12 and the last 12 of
        // 12. A skipped photo advances the strip as well.
        strip_.step(index + 1, count);
    };
    const auto completed = [this, folder, count, skipped] {
        appendLines(MemoEtape1, importDoneLines(folder, count - *skipped));
    };
    // What was imported, even when the import stopped. The selected name may
    // now be another photo's, its caption moved: it is shown afresh.
    const auto finished = jobEnd(completed, [this, import] {
        // FileListBox1Change returns early for an image already being edited, so editing has to
        // end first for the caption to be read again from the record.
        keeper_.stopEditing();
        showFolderInList(import.imageFolder);
    });
    startJob(QStringLiteral("Importation des photos"), photoImportJob(*jobs_, import, imported, finished));
}

void TForm1::ButtonCreerZipClick()
{
    const QString folder = DirectoryEdit1->text(), zipName = EdFilenameZip->text();
    saveRecordForJob(folder);
    checkZipName(zipName);
    const SlideshowRecord record = keeper_.read(folder).value_or(SlideshowRecord{});
    // The stamp is taken before the question and handed to the job, which thus knows the file as
    // it was when the user was asked about it.
    const FileStamp there = linkStampOf(QFile::encodeName(joinPath(folder, zipName)));
    // The question is put only when the first test finds the name taken by another file; answering
    // no leaves without starting a job.
    if (zipNameTakenByAnotherFile(folder, zipName, record) &&
        !askYesNo(this, QStringLiteral("Le fichier \"%1\" existe déjà et n'a pas été créé par Kelvora. Le remplacer ?")
                            .arg(zipName)))
        return;
    const auto progress = [this](int done, int count) { strip_.step(done, count); };
    // Runs only when the job completed, so the keeper is not told of an archive after a cancelled
    // or failed job.
    const auto completed = [this, folder, zipName](const OriginalsZip& zip) {
        appendLines(MemoEtape4, zipReport(folder, zipName, zip));
        keeper_.archiveWritten(folder, zipName, zip.written);
    };
    startJob(QStringLiteral("Création du fichier ZIP"),
             originalsZipJob(*jobs_, DirectoryEdit2->text(), folder, zipName, there, progress, jobEnd(completed)));
}

// Does not wait for the workers, as closeEvent does; the controls are released later by
// jobRunningChanged.
void TForm1::ButtonAnnulerClick()
{
    jobs_->cancel();
}

void TForm1::ButtonOuvrirClick()
{
    const QString path = joinPath(DirectoryEdit1->text(), coverPageName);
    // A folder of that name is refused like a missing file. The error thrown reaches the default
    // dialog through the guard around the handler.
    if (!QFileInfo(path).isFile())
        throw unableToOpenFile(path);
    // The path is made absolute because a folder typed as a relative path would give a file URL
    // that leads nowhere definite.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void TForm1::ButtonPublierClick()
{
    // Comes first because it may change the login fields, which both the saved record and
    // windowTarget read below.
    takeLoginFromServer(*this);
    const QString folder = DirectoryEdit1->text();
    saveRecordForJob(folder);
    const PublicationTarget target = windowTarget(*this);
    // saveRecordForJob has just set clearFtpAccepted_ to this folder's own answer, so consent
    // given for one slideshow does not count for another. A refusal is not kept, and the question
    // returns at the next attempt.
    if (target.protocol == Protocol::Ftp && !clearFtpAccepted_) {
        if (!askYesNo(this, QStringLiteral("Avec « FTP sans chiffrement », le mot de passe et les fichiers circulent en "
                                           "clair sur le réseau. Publier quand même ?")))
            return;
        clearFtpAccepted_ = true;
        // Kept now, even for a slideshow without a record: the publication may not get far enough to write one.
        keeper_.saveCreating(folder, keptFields());
    }

    PublicationRequest request = userPublicationRequest();
    request.slideshowFolder = folder;
    // Without the ZIP choice the request's zipName keeps its default value.
    if (selectionIndex(CBZIP) == 0)
        request.zipName = EdFilenameZip->text();
    request.modern = presentationAt(CBPresentation->currentIndex()) == Presentation::Modern;
    request.target = target;
    request.password = EdMotDePasse->text();

    const auto ask = [this](const QString& text) { return askYesNo(this, text); };
    const auto progress = [this](int done, int count) { strip_.step(done, count); };
    const QString key = passwordKey(target);
    const bool remember = CBMemoriser->isChecked();
    // Key, password and the choice to remember are those of the click. The password store hears of
    // them only after a completed publication, so a password the server refused is not kept.
    const auto completed = [this, key, remember, password = request.password](const PublicationOutcome& outcome) {
        passwords_.publishedWith(key, password, remember);
        appendLines(MemoEtape4, publishedLines(outcome.address, outcome.sent, outcome.renamed, outcome.removed,
                                               outcome.unchanged));
    };
    // The fields go into the record the publication may just have created.
    const auto always = [this] { saveRecord(); };
    // A server that refuses or cannot be reached is the report's news, not an error of the program.
    const auto failed = [this](const Error& error) { appendLines(MemoEtape4, {error.message(), QString()}); };
    const auto finished = jobEnd(completed, always, failed);
    startJob(QStringLiteral("Publication du diaporama"),
             publicationJob(*jobs_, std::move(request), ask, progress, finished));
}

void TForm1::CBProtocoleChange()
{
    // The port is set first, so that the target fillPassword looks up is the one the window now
    // shows.
    showDefaultPort(*this);
    fillPassword();
}

void TForm1::EdServeurChange()
{
    showPublishState();
}

// The tooltip explains only the absence of rclone. A server field holding nothing but spaces
// counts as empty and leaves the button disabled.
void TForm1::showPublishState()
{
    const bool installed = canPublish();
    ButtonPublier->setToolTip(installed ? QString()
                                        : QStringLiteral("Installez le paquet « rclone » pour publier le diaporama."));
    ButtonPublier->setEnabled(installed && !EdServeur->text().trimmed().isEmpty() && !jobs_->isRunning());
}

// With no server, or no known password for the target, the password field is left as it is, so
// what the user typed there is not erased.
void TForm1::fillPassword()
{
    const PublicationTarget target = windowTarget(*this);
    if (target.server.isEmpty())
        return;
    if (const std::optional<QString> password = passwords_.find(passwordKey(target)))
        EdMotDePasse->setText(*password);
}

void TForm1::startJob(const QString& name, JobRunner::Job job)
{
    // Shown before the start, so that the job finds the strip ready, and while job still holds its
    // values, since the next line moves it away. A job with its own progress callback passes its
    // total with each step, so none is given here.
    strip_.begin(name, job.progress ? -1 : job.count);
    jobs_->start(std::move(job));
}

// Returns true only for a job that ran to its end without error; jobEnd calls the completion
// handler on that answer alone.
bool TForm1::jobCompleted(const JobRunner::Result& result, const JobFailed& failed)
{
    strip_.ended(result);
    // Tested before the error, so that an error carried by a cancelled job raises no dialog.
    if (result.outcome == JobRunner::Outcome::Cancelled)
        return false;
    if (!result.error)
        return true;
    try {
        // Throwing again is the way to learn the exception's type. One that is not an Error passes
        // this catch and is shown by the guard jobEnd puts around the whole end.
        std::rethrow_exception(result.error);
    } catch (const Error& error) {
        if (!failed)
            throw;
        failed(error);
    }
    return false;
}

void TForm1::jobRunningChanged(bool running)
{
    // The file list is not locked, so images can still be looked at during a job. The caption box
    // is missing too because its state also depends on the image being edited; showCaptionBoxState
    // sets it below.
    if (running)
        jobLock_.lock({ButtonEtape1, ButtonImporter, DirectoryEdit1, DirectoryEdit2, CBZIP, CBCommentaires,
                       CBPresentation, EdTitre, EdSousTitre, CBMode, EdFilenameZip, EdSignature,
                       ButtonMettreAJourIndex, ButtonEtape2, ButtonCreerZip, MemoIndexHTML, LEDuree, ButtonEtape3,
                       CBProtocole, EdServeur, EdPort, EdUtilisateur, EdMotDePasse, CBMemoriser, EdDossierDistant,
                       EdAdressePublique, ButtonPublier});
    else
        jobLock_.unlock();
    // Comes after the unlock, so that the publish button ends up as rclone and the server field
    // require, whatever state the unlock gave it.
    if (!running)
        showPublishState();
    ButtonAnnuler->setEnabled(running);
    showCaptionBoxState();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The wait must come first: saveRecord returns at once while a job runs, and the last changes
    // would be lost.
    jobs_->cancelAndWait();
    saveRecord();
    QWidget::closeEvent(event);
}

void TForm1::saveRecord()
{
    // Nothing can be typed while a job runs, since the job locks the fields:
    // there is nothing new to keep until it ends.
    if (jobs_->isRunning())
        return;
    // This write covers whatever the pending timer was waiting to save.
    recordTimer_->stop();
    // Guarded here as well because the timer calls this function directly. A failed write is
    // therefore shown in the dialog and the calling handler carries on with its step.
    guarded([this] { keeper_.save(slideshow_, keptFields()); })();
}

QMap<QString, QString> TForm1::slideshowCaptions(const QString& folder)
{
    const std::optional<SlideshowRecord> record = keeper_.read(folder);
    return record ? record->captions : QMap<QString, QString>();
}

SlideshowFields TForm1::keptFields() const
{
    SlideshowFields fields = windowFields(*this);
    fields.clearFtpAccepted = clearFtpAccepted_;
    return fields;
}

bool TForm1::clearFtpAcceptedFor(const QString& folder)
{
    // For the slideshow in the window the member may be newer than the record. For another folder
    // the record decides, and without a record or without fields in it the answer is no.
    if (folder == slideshow_)
        return clearFtpAccepted_;
    const std::optional<SlideshowRecord> record = keeper_.read(folder);
    return record && record->fields && record->fields->clearFtpAccepted;
}

void TForm1::saveRecordForJob(const QString& folder)
{
    // The window's fields go with the job to its folder, but the answer about FTP is that slideshow's own.
    clearFtpAccepted_ = clearFtpAcceptedFor(folder);
    // Switched only after clearFtpAcceptedFor, which compares the folder with the former
    // slideshow_. If A was opened and B is then entered before an import, the window's fields are
    // saved into B.
    slideshow_ = folder;
    saveRecord();
    FileListBox1Change(); // the box edits the captions of this slideshow only
}

void TForm1::openRecord(const QString& folder)
{
    slideshow_ = folder;
    const std::optional<SlideshowRecord> record = keeper_.read(folder);
    const std::optional<SlideshowFields> fields = record ? record->fields : std::nullopt;
    clearFtpAccepted_ = fields && fields->clearFtpAccepted;
    // A folder without kept fields leaves the window's values as they are, as a starting point for
    // the new slideshow.
    if (fields) {
        showWindowFields(*this, *fields);
        // Restoring the combo does not emit activated, so the cover and the states that depend on
        // the fields are brought up to date by hand.
        showPresentationCover();
        CBZIPChange(); // the ZIP name follows the restored choice
        showPublishState();
        fillPassword();
    }
    keeper_.fieldsShown(folder, fields);
    FileListBox1Change();
}

QString TForm1::captionFolder() const
{
    // The list can show another folder, for instance the slideshow folder after step 3; its names
    // are then not matched with this slideshow's captions.
    if (slideshow_.isEmpty() || FileListBox1->directory() != imageFolderOf(slideshow_))
        return QString();
    return slideshow_;
}

void TForm1::FileListBox1Change()
{
    const std::optional<QString> image = FileListBox1->selectedEntry();
    const QString folder = captionFolder();
    // The same image is still being edited, as after a mere rereading of the list: setting the
    // text again would move the cursor and could undo what was just typed.
    if (image && !folder.isEmpty() && keeper_.editing(folder, *image)) {
        showCaptionBoxState();
        return;
    }
    saveRecord(); // the caption of the image left
    if (image) {
        // Stays null when the file cannot be read as a picture, so the preview of the image
        // selected before does not remain on screen.
        QImage preview;
        try {
            preview = probePicture(joinPath(FileListBox1->directory(), *image)).preview;
        } catch (const Error&) {
            // Not a picture, or gone: nothing to show. Step 3 says why when it meets it.
        }
        Image1->showPicture(preview);
    }
    QString caption;
    if (image && !folder.isEmpty())
        caption = keeper_.editCaption(folder, *image);
    else
        keeper_.stopEditing();
    {
        // Without the blocker setPlainText would run MemoCommentaireChange, and the keeper would
        // take the caption just loaded for one typed by the user.
        const QSignalBlocker quiet(MemoCommentaire); // shown, not typed
        MemoCommentaire->setPlainText(caption);
    }
    showCaptionBoxState();
}

void TForm1::MemoCommentaireChange()
{
    // The keeper has the new text at once; only the writing of the record waits for the pause.
    keeper_.typed(memoText(MemoCommentaire));
    recordTimer_->start();
}

void TForm1::showCaptionBoxState()
{
    MemoCommentaire->setEnabled(keeper_.editing() && !jobs_->isRunning());
}

void TForm1::showFolderInList(const QString& folder)
{
    if (FileListBox1->directory() == folder)
        FileListBox1->reread();
    else
        FileListBox1->setDirectory(folder);
}

void TForm1::CBZIPChange()
{
    // Index 0 is the choice with a ZIP, read the same way by the preparation instructions and by
    // the publication.
    const bool withZip = selectionIndex(CBZIP) == 0;
    EdFilenameZip->setEnabled(withZip);
    ButtonCreerZip->setEnabled(withZip);
}

// The link goes one way: the mode follows the comments choice, but changing the mode leaves that
// choice alone.
void TForm1::CBCommentairesChange()
{
    setSelectionIndex(CBMode, selectionIndex(CBCommentaires));
}

void TForm1::CBPresentationChange()
{
    showPresentationCover();
}

void TForm1::showPresentationCover()
{
    const Presentation presentation = presentationAt(CBPresentation->currentIndex());
    // Choosing the presentation already in the box changes nothing, so text edited by hand
    // survives it without a question.
    if (presentation == coverPresentation_)
        return;
    // The comparison with the last text put in by the program means an untouched template is
    // replaced silently. After a refusal coverPresentation_ stays as it was, so a later call asks
    // again.
    if (memoText(MemoIndexHTML) != coverShown_
        && !askYesNo(this, QStringLiteral("Le texte de « index.html » a été modifié à la main. Le remplacer par le "
                                          "modèle de la présentation « %1 » ?")
                               .arg(CBPresentation->currentText())))
        return;
    showCover(presentation, presentationCoverTemplate(presentation));
}

void TForm1::showCover(Presentation presentation, const QString& text)
{
    MemoIndexHTML->setPlainText(text);
    coverPresentation_ = presentation;
    // Read back from the box instead of keeping the argument: the editor may store line ends
    // differently, and an untouched text would then look edited.
    coverShown_ = memoText(MemoIndexHTML);
}

void TForm1::lockTemplate()
{
    MemoIndexHTML->setReadOnly(true);
}

// The mode, title, subtitle, ZIP name and signature all go into the cover, so a change to one of
// them makes the text read-only until the update button has brought the new values in.
void TForm1::CBModeChange()
{
    lockTemplate();
}

void TForm1::EdTitreChange()
{
    lockTemplate();
}

void TForm1::EdSousTitreChange()
{
    lockTemplate();
}

void TForm1::EdFilenameZipChange()
{
    lockTemplate();
}

void TForm1::EdSignatureChange()
{
    lockTemplate();
}
