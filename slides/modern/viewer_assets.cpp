#include "slides/modern/viewer_assets.h"

#include "folder/slideshow_folder.h"

#include <QFile>
#include <QtGlobal>

namespace {

QByteArray resourceBytes(const QString& name)
{
    QFile file(QStringLiteral(":/modern/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The viewer's %s is missing from the program's resources", qPrintable(name));
    return file.readAll();
}

} // namespace

QList<ViewerAsset> viewerAssets()
{
    // The library is static: naming the resource's initialiser here is what
    // links the assets into every program that writes them.
    Q_INIT_RESOURCE(modern);
    return {{viewerScriptName, resourceBytes(viewerScriptName)}, {viewerStyleName, resourceBytes(viewerStyleName)}};
}
