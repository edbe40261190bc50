#include "shell/application_icon.h"

#include <QApplication>
#include <QIcon>

void setApplicationIcon()
{
    // The icon is compiled into a static library, which the linker would
    // leave out of the program unless something refers to it.
    Q_INIT_RESOURCE(resources);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelvora.ico")));
}
