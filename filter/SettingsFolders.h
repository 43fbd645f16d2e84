#pragma once

#include <QString>

namespace lustrane {

// "Vantroke/Lustrane 7": the settings sub-folder under an application-data root.
QString settingsSubFolder();

// The absolute path of the settings sub-folder under root, created when
// missing; the root's absolute path when the sub-folder cannot be entered.
// An empty root gives an empty text and creates nothing.
QString settingsFolderUnder(const QString& root);

// The preset file name for a category and a name: "<category>__<name>.f1s"
// (or "<name>.f1s"), with the characters that cannot appear in a file name
// (path separators among them) replaced.
QString escapePresetFileName(const QString& category, const QString& name);

} // namespace lustrane
