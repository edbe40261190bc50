#include "publish/server_folders.h"

QString followingLinks(const QString& fs)
{
    // remoteFs() writes the setting so, before the folder; every value in
    // quotes, a quote in one doubled, so that nothing else reads the same.
    static const QString skipping = QStringLiteral(",skip_links=\"true\"");
    const qsizetype at = fs.indexOf(skipping);
    return at < 0 ? fs : QString(fs).remove(at, skipping.size());
}

QSet<QString> linksAmong(const ServerListing& following, const ServerListing& skipping)
{
    return following.namesAtTop() - skipping.namesAtTop();
}

Error notMadeByKelvora(const QString& shown, const QString& host)
{
    return Error(QStringLiteral("Le dossier \"%1\" du serveur %2 n'a pas été créé par Kelvora: publication arrêtée.")
                     .arg(shown, host));
}

Error notAFolder(const QString& shown, const QString& host)
{
    return Error(QStringLiteral("Le serveur %1 a un lien ou un fichier à la place du dossier \"%2\": publication arrêtée.")
                     .arg(host, shown));
}

Error linkInPlaceOfFile(const QString& shown, const QString& host)
{
    return Error(
        QStringLiteral("Le serveur %1 a un lien à la place du fichier \"%2\": publication arrêtée.").arg(host, shown));
}
