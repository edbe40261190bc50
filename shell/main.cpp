#include "publish/rclone_session.h"
#include "shell/application_icon.h"
#include "shell/igu.h"
#include "shell/qt_translations.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    makeProcessUndumpable(); // before any password is typed or read from the keyring
    // Without a display Qt would abort with a long diagnostic; one clear line is better.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("kelvora: aucun affichage graphique (ni DISPLAY ni WAYLAND_DISPLAY n'est défini).\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    installQtTranslations(app); // Qt's own dialogs in the user's language
    setApplicationIcon();
    TForm1 form;
    form.show();
    form.activateWindow(); // keyboard focus from the start, with or without a window manager
    return QApplication::exec();
}
