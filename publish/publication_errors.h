#pragma once

#include "publish/rclone_session.h"
#include "text/error.h"

#include <QString>
#include <QStringList>

// What rclone reported, told to the user in French and naming the server:
// a login refused, an unknown host, a refused or cut connection, a full
// disk on the server, or else rclone's own words. None of `secrets` (the
// password, in clear and obscured) ever appears in it.
Error publicationError(const RcloneError& error, const QString& host, int port, const QStringList& secrets);
