#pragma once

#include <QString>

// Throws Error "Nom de fichier ZIP invalide: "{name}"" unless `name` is a
// plain file name: not empty, no "/" or "\", not "." or "..".
void checkZipName(const QString& name);
