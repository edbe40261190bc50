#pragma once

#include <QString>

// The folders around a publication's target, by the folder the user gave
// ("/www/chillon", "www/chillon/", "" for the login's own).

// Its last name ("chillon"); empty for the login's own folder.
QString folderName(const QString& folder);
// The folder that holds it ("/www/", "www/"); empty for one right in the login's.
QString parentFolder(const QString& folder);
// A path from the target ("index.html", or "../.kelvora-envoi-chillon"
// beside it) as the server names it: "/www/chillon/index.html".
QString serverPath(const QString& folder, const QString& path);
