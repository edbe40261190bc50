#include "publish/publication_errors.h"

#include <array>

namespace {

struct Kind {
    std::initializer_list<const char*> signs; // in rclone's message, in any case
    const char* message;                      // %1: the host, %2: the port
    // rclone's own words follow in parentheses, where they name what the
    // French leaves general (which folder, which file).
    bool withDetail = false;
};

// The first kind whose sign is in the message wins: a refused login is told
// before the connection that it then closes, a file in a folder's place
// before the folder it hides.
const std::array<Kind, 10> kinds{{
    {{"unable to authenticate", "530 ", "401 unauthorized", "login incorrect", "authentication failed",
      "permission denied (publickey"},
     "Le serveur %1 a refusé l'utilisateur ou le mot de passe."},
    {{"no such host", "server misbehaving", "name resolution"}, "Serveur inconnu: %1."},
    {{"connection refused"}, "Le serveur %1 refuse la connexion sur le port %2."},
    {{"no space left", "disk full", "quota", "552 ", "452 ", "507 insufficient storage", "insufficient storage"},
     "Plus de place sur le serveur %1: publication incomplète."},
    {{"x509:", "certificate"}, "Le certificat du serveur %1 n'est pas valable: publication refusée."},
    {{"knownhosts", "host key"}, "La clé du serveur %1 a changé: publication refusée."},
    {{"connection reset", "broken pipe", "eof", "i/o timeout", "timeout", "connection lost", "use of closed",
      "connection closed", "no route to host", "network is unreachable"},
     "La connexion au serveur %1 a été coupée: publication incomplète."},
    {{"is a file not a directory", "not a directory", "is a file"},
     "Le serveur %1 a un fichier là où il faut un dossier: publication arrêtée", true},
    {{"permission denied", "403 forbidden", "operation not permitted", "access denied", "553 ", "read-only file system"},
     "Le serveur %1 refuse l'écriture dans le dossier distant (permission refusée): publication arrêtée", true},
    {{"directory not found", "file does not exist", "no such file", "not found", "409 conflict",
      "failed to change directory"},
     "Un dossier manque sur le serveur %1: publication arrêtée", true},
}};

QString withoutSecrets(QString words, const QStringList& secrets)
{
    for (const QString& secret : secrets)
        if (!secret.isEmpty())
            words.replace(secret, QStringLiteral("…"));
    return words;
}

} // namespace

Error publicationError(const RcloneError& error, const QString& host, int port, const QStringList& secrets)
{
    const QString said = error.message().toLower();
    const QString detail = withoutSecrets(error.message(), secrets);
    for (const Kind& kind : kinds)
        for (const char* sign : kind.signs)
            if (said.contains(QLatin1String(sign))) {
                QString message = QString::fromUtf8(kind.message)
                                      .replace(QLatin1String("%1"), host)
                                      .replace(QLatin1String("%2"), QString::number(port));
                if (kind.withDetail)
                    message += QStringLiteral(" (%1).").arg(detail);
                return Error(message);
            }
    return Error(QStringLiteral("La publication sur le serveur %1 a échoué (%2).").arg(host, detail));
}
