/*
 * Carries values between the window's controls and two plain structures: the fields a slideshow
 * keeps, both ways, and the publication target, one way. Index-based choices travel as numbers, so
 * the order of a combo's entries is part of what a record means. The functions keep no state of
 * their own; the controls hold it all.
 */
#include "shell/window_fields.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/form_design.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

SlideshowFields windowFields(const Form1Controls& c)
{
    SlideshowFields fields;
    fields.title = c.EdTitre->text();
    fields.subtitle = c.EdSousTitre->text();
    fields.zipName = c.EdFilenameZip->text();
    fields.signature = c.EdSignature->text();
    fields.displayTime = c.LEDuree->text();
    fields.originalsFolder = c.DirectoryEdit2->text();
    fields.mode = selectionIndex(c.CBMode);
    fields.zip = selectionIndex(c.CBZIP);
    fields.comments = selectionIndex(c.CBCommentaires);
    fields.presentation = c.CBPresentation->currentIndex();
    fields.protocol = c.CBProtocole->currentIndex();
    // Only the server part of a typed login is kept, and the control itself is left as it is.
    fields.server = serverLogin(c.EdServeur->text()).server;
    fields.port = c.EdPort->text();
    fields.user = c.EdUtilisateur->text();
    fields.remoteFolder = c.EdDossierDistant->text();
    fields.rememberPassword = c.CBMemoriser->isChecked();
    fields.publicAddress = c.EdAdressePublique->text();
    return fields;
}

void showWindowFields(Form1Controls& c, const SlideshowFields& fields)
{
    const auto show = [](QLineEdit* edit, const QString& text) {
        // Blocks this edit's signals until the lambda returns, when their earlier state comes
        // back.
        const QSignalBlocker quiet(edit);
        edit->setText(text);
        edit->setCursorPosition(0); // a text wider than the edit shows its beginning
    };
    show(c.EdTitre, fields.title);
    show(c.EdSousTitre, fields.subtitle);
    show(c.EdFilenameZip, fields.zipName);
    show(c.EdSignature, fields.signature);
    show(c.LEDuree, fields.displayTime);
    show(c.DirectoryEdit2->lineEdit(), fields.originalsFolder);
    // The combos' user signals are not emitted for a selection the program makes.
    setSelectionIndex(c.CBMode, fields.mode);
    setSelectionIndex(c.CBZIP, fields.zip);
    setSelectionIndex(c.CBCommentaires, fields.comments);
    show(c.EdServeur, fields.server);
    show(c.EdPort, fields.port);
    show(c.EdUtilisateur, fields.user);
    show(c.EdDossierDistant, fields.remoteFolder);
    show(c.EdAdressePublique, fields.publicAddress);
    // A presentation a later version added, or a protocol this one cannot
    // publish with, gives the first.
    const auto choose = [](QComboBox* combo, int index) {
        const QSignalBlocker quiet(combo);
        // With 3 entries, an index of 3 or -1 selects entry 0 instead of leaving the combo without
        // a selection.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
    };
    choose(c.CBPresentation, fields.presentation);
    choose(c.CBProtocole, fields.protocol);
    // The protocol combo was changed with its signals blocked, so the placeholder has to be
    // brought up to date here.
    showDefaultPort(c);
    const QSignalBlocker quiet(c.CBMemoriser);
    c.CBMemoriser->setChecked(fields.rememberPassword);
}

PublicationTarget windowTarget(const Form1Controls& c)
{
    PublicationTarget target;
    // The index is cast as it stands, so the combo's entries must follow the order of Protocol's
    // values.
    target.protocol = Protocol(c.CBProtocole->currentIndex());
    // Trimmed but not parsed: takeLoginFromServer() has to run first for a password typed into the
    // address to be gone from it.
    target.server = c.EdServeur->text().trimmed();
    target.port = c.EdPort->text().trimmed();
    // Unlike the address, port and folder, the user name keeps its surrounding spaces.
    target.user = c.EdUtilisateur->text();
    target.folder = c.EdDossierDistant->text().trimmed();
    return target;
}

void takeLoginFromServer(Form1Controls& c)
{
    const ServerLogin login = serverLogin(c.EdServeur->text());
    // Without a password nothing moves, not even a user name found in the address.
    if (login.password.isEmpty())
        return;
    c.EdServeur->setText(login.server);
    c.EdMotDePasse->setText(login.password);
    // A user name already in its own field wins over the one from the address.
    if (c.EdUtilisateur->text().isEmpty())
        c.EdUtilisateur->setText(login.user);
}

void showDefaultPort(Form1Controls& c)
{
    c.EdPort->setPlaceholderText(QString::number(defaultPort(Protocol(c.CBProtocole->currentIndex()))));
}
