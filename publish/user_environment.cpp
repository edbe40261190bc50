/*
 * Fills in the parts of a request that depend on the user's account, by building paths and reading
 * one variable; it does not look whether the files exist, and an unset SSH_AUTH_SOCK leaves the
 * agent socket empty.
 */
#include "publish/user_environment.h"

#include <QDir>
#include <QStandardPaths>

PublicationRequest userPublicationRequest()
{
    const QString ssh = QDir::homePath() + QStringLiteral("/.ssh/");
    PublicationRequest request;
    UserEnvironment& environment = request.environment;
    environment.knownHostsPath = ssh + QStringLiteral("known_hosts");
    environment.trustedCertificatesPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                          QStringLiteral("/kelvora/certificats-acceptes.json");
    for (const char* key : {"id_ed25519", "id_ecdsa", "id_rsa"})
        environment.sshKeyPaths.append(ssh + QLatin1String(key));
    environment.agentSocket = qEnvironmentVariable("SSH_AUTH_SOCK");
    return request;
}
