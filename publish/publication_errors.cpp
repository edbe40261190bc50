#include "publish/publication_errors.h"

#include <array>

namespace {

struct Kind {
    std::initializer_list<const char*> signs; // in rclone's message, in any case
    const char* message;                      // %1: the host, %2: the port
};

// The first kind whose sign is in the message wins: a refused login is told
// before the connection that it then closes.
const std::array<Kind, 7> kinds{{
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
}};

} // namespace

Error publicationError(const RcloneError& error, const QString& host, int port, const QStringList& secrets)
{
    const QString said = error.message().toLower();
    for (const Kind& kind : kinds)
        for (const char* sign : kind.signs)
            if (said.contains(QLatin1String(sign)))
                return Error(QString::fromUtf8(kind.message)
                                 .replace(QLatin1String("%1"), host)
                                 .replace(QLatin1String("%2"), QString::number(port)));
    QString words = error.message();
    for (const QString& secret : secrets)
        if (!secret.isEmpty())
            words.replace(secret, QStringLiteral("…"));
    return Error(QStringLiteral("Publication sur le serveur %1 impossible: %2").arg(host, words));
}
