/*
 * Lists a folder's photos in a stable order while keeping each file name's exact bytes.
 * listOriginals() reads the directory, decodes each name with readableName(), filters by
 * isPhotoName(), then sorts the readable names and puts the files back under them. originalPath()
 * rebuilds a path from the kept bytes, not from the readable name.
 */
#include "photos/originals.h"

#include "text/name_order.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

bool isPhotoName(const QString& name)
{
    static const QStringList extensions{"jpg", "jpeg", "jpe", "jfif", "png", "tif", "tiff", "webp", "heic", "heif"};
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension counts: "a.jpg.txt" is refused, as is a name with no dot.
    return dot >= 0 && extensions.contains(name.sliced(dot + 1), Qt::CaseInsensitive);
}

QString readableName(const QByteArray& fileName)
{
    // Stateless, so a sequence cut short at the end is an error rather than held for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(fileName);
    return utf8.hasError() ? QString::fromLatin1(fileName) : text;
}

QByteArray originalPath(const QString& folder, const Original& original)
{
    return QFile::encodeName(folder) + '/' + original.fileName;
}

QList<Original> listOriginals(const QString& folder, const QLocale& locale)
{
    if (folder.isEmpty())
        return {};
    const QByteArray folderName = QFile::encodeName(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folderName.constData()), ::closedir);
    if (!dir)
        return {};
    // Read as bytes rather than through QDir, which turns a name that is not
    // UTF-8 into one that names no file.
    QHash<QString, QList<Original>> byName;
    QStringList names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray fileName(entry->d_name);
        if (fileName.startsWith('.'))
            continue;
        const QString name = readableName(fileName);
        if (!isPhotoName(name))
            continue;
        struct stat status {};
        // stat() follows links: one to a regular file is listed, a broken one skipped.
        if (::stat((folderName + '/' + fileName).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // Two files can share a readable name, one in UTF-8 and one in Latin-1; the name is then
        // listed once, or its group would be added twice.
        QList<Original>& same = byName[name];
        if (same.isEmpty())
            names.append(name);
        same.append({fileName, name});
    }
    QList<Original> originals;
    for (const QString& name : sortedNames(names, nameCollator(locale, true))) {
        QList<Original>& same = byName[name];
        // readdir() promises no order, so files sharing a name are ordered by their bytes.
        std::sort(same.begin(), same.end(),
                  [](const Original& a, const Original& b) { return a.fileName < b.fileName; });
        originals += same;
    }
    return originals;
}
