#include "publish/user_environment.h"

#include <QDir>
#include <QStandardPaths>

PublicationRequest userPublicationRequest()
{
    PublicationRequest request;
    request.knownHostsPath = QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
    request.trustedCertificatesPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/kelvora/certificats-acceptes.json");
    return request;
}
