#pragma once

#include <QString>

namespace lustrane {

// The name with the characters that file names cannot hold replaced by codes:
// "\" -1-, ":" -2-, "<" -3-, ">" -4-, "/" -5-, "|" -6-, '"' -7-, "*" -8-,
// "?" -9-, "'" -10-, then every two blanks in a row by "_".
QString escapePresetName(const QString& name);

// root/folder/[subFolder/][Recently Used/]file.f1s, where subFolder is left out
// when empty or equal to folder, and file.f1s is escapePresetFileName(category,
// name): the name the filter looks presets up by.
QString presetFilePath(const QString& category, const QString& name, const QString& root, const QString& folder,
                       const QString& subFolder, bool recentlyUsed);

} // namespace lustrane
