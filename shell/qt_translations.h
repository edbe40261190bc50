#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

// Installs Qt's own translations (standard buttons, file dialogs) for the
// locale's language on the application, which owns them. The program's own
// texts are French whatever the locale. Returns the translator, or null when
// Qt has none for that language and its dialogs stay in English.
QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());
