#include "shell/window_fields.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/form_design.h"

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
    return fields;
}

void showWindowFields(Form1Controls& c, const SlideshowFields& fields)
{
    const auto show = [](QLineEdit* edit, const QString& text) {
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
}
