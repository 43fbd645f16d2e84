#pragma once

#include "filter/ParameterMap.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace lustrane {

// True when path names a file inside folder or below it, after links and ".."
// are resolved. Paths from a drop, an import list or a cache are outside data:
// only files that pass this are deleted, moved or renamed.
bool isInsideFolder(const QString& path, const QString& folder);

// What to do when a file of the same name is already there.
enum class ClashAnswer { Replace, KeepBoth, Skip };
using ClashQuestion = std::function<ClashAnswer(const QString& existingPath)>;

// A preset's name, category and description in one language: the interface
// language's entry when the preset has one, else the "en-us" entry.
struct PresetProperties {
    QString name;
    QString category;
    QString description;
};
PresetProperties propertiesOf(const ParameterMap& preset, const QString& language);
bool readPresetProperties(const QString& path, const QString& language, PresetProperties& out);

struct PresetFileReport {
    QStringList written; // the files now in place
    QStringList invalid; // given files that are no valid preset: nothing written for them
    QStringList skipped; // clashes answered with Skip
    QStringList failed;  // files that could not be written
};

// Copies valid presets into the user folder under their own category and
// name. A clash asks; KeepBoth names the copy "<name> (2)" (or the first
// free number).
PresetFileReport importPresetFiles(const QStringList& files, const QString& userFolder,
                                   const QString& language, const ClashQuestion& ask);

// Copies the presets byte for byte into folder. A clash asks; KeepBoth adds
// " (2)" to the file name.
PresetFileReport exportPresetFiles(const QStringList& files, const QString& folder, const ClashQuestion& ask);

// Removes a user preset; refused for anything outside the user folder.
bool deleteUserPreset(const QString& path, const QString& userFolder, QString& error);

// Rewrites a user preset with new properties in the given language's entry,
// renamed when name or category changed. The new file is committed before
// the old one goes. A different preset already under the new name is
// replaced only with replaceExisting; otherwise the answer is false and
// error says why. newPath is the preset's path afterwards.
bool updateUserPreset(const QString& path, const QString& userFolder, const QString& language,
                      const PresetProperties& properties, bool replaceExisting, QString& newPath,
                      QString& error);

// Saves the map as the newest Recently Used entry of the user folder (named
// by its category and name, replacing an entry of that name) and removes the
// oldest beyond kRecentlyUsedLength. The written path, or empty on failure.
QString recordRecentlyUsed(const QString& userFolder, const ParameterMap& parameters);

} // namespace lustrane
