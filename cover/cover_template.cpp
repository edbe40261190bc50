#include "cover/cover_template.h"

#include <QFile>
#include <QtGlobal>

QString coverTemplateText()
{
    // The library is static: naming the resource's initialiser here is what
    // links the template into every program that shows it.
    Q_INIT_RESOURCE(cover_template);
    QFile file(QStringLiteral(":/cover/cover_template.html"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The cover template is missing from the program's resources");
    return QString::fromUtf8(file.readAll());
}
