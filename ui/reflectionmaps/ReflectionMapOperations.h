#pragma once

#include "ui/reflectionmaps/ReflectionMapLibrary.h"

#include <QString>

namespace lustrane {

// Copies image into the user map folder under a fresh UUID name and writes its description;
// the record as stored, or not valid when nothing was stored (image missing or no JPEG,
// empty name, copy failed).
ReflectionMapInfo addMapToUserLibrary(const QString& image, ReflectionMapInfo info);

// Copies the map's image into folder as "<category> - <name>.<suffix>"; targetPath gets the
// path. False when the target exists, the copy fails or the name would leave folder.
bool exportMapImage(const ReflectionMapInfo& info, bool userHalf, const QString& folder, QString& targetPath);

// Whether path is a plain description file directly inside folder (no link, no other folder).
bool isDescriptionInFolder(const QString& path, const QString& folder);

} // namespace lustrane
