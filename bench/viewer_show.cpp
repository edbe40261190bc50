// Writes a slideshow of the modern presentation for the viewer's benchmark
// (bench/viewer_bench.mjs): photo-like pictures at both densities, most of
// them wide, every fifth upright, with the pages of the presentation's own
// composers. Usage: viewer_show <new folder> [photos, 60 by default]
#include "bench/bench_support.h"
#include "folder/slideshow_folder.h"
#include "tests/support/modern_show_files.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImage>

#include <cstdio>

namespace {

// One JPEG of each size, drawn once: the browser fetches every photo by its
// own address, so the same bytes under two names cost it the same as two
// photos would. The photos at the import's quality, the thumbnails at Qt's
// default one, as "Traiter les images" writes them.
void drawPhoto(const QString& path, QSize size)
{
    static QHash<QString, QByteArray> drawn;
    const bool thumbnail = path.contains(u'/' + thumbnailFolderName + u'/');
    const QString key = QString::number(size.width()) + u'x' + QString::number(size.height()) + u'-'
        + QString::number(thumbnail);
    if (!drawn.contains(key)) {
        QImage image(size, QImage::Format_RGB888);
        for (int y = 0; y < size.height(); ++y)
            photoRow(size.width(), size.height(), y, image.scanLine(y));
        QBuffer buffer(&drawn[key]);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", thumbnail ? -1 : 88);
    }
    save(path, drawn[key]);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_show <new folder> [photos]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 60;
    if (count < 1 || !QDir().mkpath(folder))
        return 2;
    ModernShow show{QStringLiteral("Château de Chillon"), 5};
    for (int i = 1; i <= count; ++i) {
        const bool upright = i % 5 == 0;
        show.photos.append({QStringLiteral("%1-IMG_%2.jpg").arg(i, 3, 10, QLatin1Char('0')).arg(4000 + i), {},
                            upright ? 540 : 1200, 810, true});
    }
    writeModernShow(folder, show, drawPhoto);
    return 0;
}
