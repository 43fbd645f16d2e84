/*
 * Works on preset files as a user manages them: importing, exporting, deleting, editing properties
 * and keeping the recently used list. Apart from recording, which starts from a map in memory,
 * each operation first checks the file it is given. Import, edit and record write a new document
 * through writePresetFile, while export copies the bytes. Deleting and editing also demand that
 * the path resolves to a place inside the user folder. File names come from category and name, so
 * changing either moves the preset to another file.
 */
#include "presets/PresetFiles.h"

#include "filter/ParameterKeys.h"
#include "filter/ProductNames.h"
#include "filter/SettingsFolders.h"
#include "presets/PresetCatalog.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lustrane {

namespace {

const QString kEnglish = QStringLiteral("en-us");

// Resolves links and ".." so that two spellings of one file compare equal. The result is empty
// when neither the file nor its folder exists, which isInsideFolder treats as outside.
QString canonicalTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // A file still to be written: resolve the folder it would land in.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

// The language code whose entries a preset's properties use.
QString entryLanguage(const ParameterMap& map, const QString& language) {
    const QVariantMap names = map.value(keys::LanguageNames).toMap();
    if (names.contains(language))
        return language;
    // A preset without any names also answers "en-us", so setProperties creates that entry.
    // Otherwise the fallback is the first code in sorted order, for example "de-de" before
    // "fr-fr".
    if (names.contains(kEnglish) || names.isEmpty())
        return kEnglish;
    return names.firstKey();
}

QString entryOf(const ParameterMap& map, std::int32_t key, const QString& code) {
    return map.value(key).toMap().value(code).toString();
}

// toMap gives a copy, so the changed entries have to be inserted back under the key. The other
// languages' entries stay as they were.
void setEntry(ParameterMap& map, std::int32_t key, const QString& code, const QString& value) {
    QVariantMap entries = map.value(key).toMap();
    entries.insert(code, value);
    map.insert(key, entries);
}

// Keeps the language entry and the plain name, category and description in step. The entry changed
// is the one entryLanguage finds: a preset named only in "de-de" and edited under "fr-fr" gets its
// "de-de" entry changed, not a second one.
void setProperties(ParameterMap& map, const QString& language, const PresetProperties& p) {
    const QString code = entryLanguage(map, language);
    setEntry(map, keys::LanguageNames, code, p.name);
    setEntry(map, keys::LanguageCategories, code, p.category);
    setEntry(map, keys::LanguageDescriptions, code, p.description);
    map.insert(keys::SettingName, p.name);
    map.insert(keys::SettingCategory, p.category);
    map.insert(keys::SettingDescription, p.description);
}

bool readValidPreset(const QString& path, ParameterMap& map) {
    bool changed = false;
    return QFileInfo(path).isFile() && readPresetFile(path, map, changed);
}

// "Glow.f1s" with 2 becomes "Glow (2).f1s". A dot in first place does not count as the start of a
// suffix, so the base is never empty for such a name.
QString numberedFileName(const QString& fileName, int n) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
}

bool copyBytes(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The bytes go to a temporary file that takes the target's place only at commit, so a copy
    // that breaks off leaves a file already there intact.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        // An empty block is a failure only when the device reports an error; without one, it is
        // simply the end of the input.
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(block) != block.size())
            return false;
    }
    return out.commit();
}

} // namespace

PresetProperties propertiesOf(const ParameterMap& map, const QString& language) {
    const QString code = entryLanguage(map, language);
    return {entryOf(map, keys::LanguageNames, code), entryOf(map, keys::LanguageCategories, code),
            entryOf(map, keys::LanguageDescriptions, code)};
}

bool isInsideFolder(const QString& path, const QString& folder) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString target = canonicalTarget(path);
    // The added slash keeps a sibling out: "/presets/user2/a.f1s" does not pass for
    // "/presets/user". The folder itself does not pass either.
    return !root.isEmpty() && !target.isEmpty() && target.startsWith(root + QLatin1Char('/'));
}

bool readPresetProperties(const QString& path, const QString& language, PresetProperties& out) {
    ParameterMap map;
    if (!readValidPreset(path, map))
        return false;
    out = propertiesOf(map, language);
    return true;
}

PresetFileReport importPresetFiles(const QStringList& files, const QString& userFolder,
                                   const QString& language, const ClashQuestion& ask) {
    PresetFileReport report;
    for (const QString& file : files) {
        ParameterMap map;
        if (!readValidPreset(file, map)) {
            report.invalid << file;
            continue;
        }
        PresetProperties properties = propertiesOf(map, language);
        QString target =
            userFolder + QLatin1Char('/') + escapePresetFileName(properties.category, properties.name);
        if (QFileInfo::exists(target)) {
            // Without a question to ask, a clash counts as Skip, so nothing is overwritten
            // unasked.
            const ClashAnswer answer = ask ? ask(target) : ClashAnswer::Skip;
            if (answer == ClashAnswer::Skip) {
                report.skipped << file;
                continue;
            }
            if (answer == ClashAnswer::KeepBoth) {
                // The number goes into the preset's name, not just the file name, because the file
                // name is derived from the name and the two must agree. Counting from the
                // unchanged base gives "Glow (2)", then "Glow (3)", instead of "Glow (2) (3)".
                const QString base = properties.name;
                for (int n = 2; QFileInfo::exists(target); ++n) {
                    properties.name = QStringLiteral("%1 (%2)").arg(base).arg(n);
                    target = userFolder + QLatin1Char('/') +
                             escapePresetFileName(properties.category, properties.name);
                }
            }
        }
        // This has to follow the clash handling, so that a name numbered there is also the one
        // stored in the document.
        setProperties(map, language, properties);
        map.remove(keys::UserSetting);
        map.remove(keys::SettingModified);
        // The report lists the new path on success but the given file on failure, so a caller can
        // tell what arrived from what is still to be done.
        if (writePresetFile(target, map, ProductNames::productName()))
            report.written << target;
        else
            report.failed << file;
    }
    return report;
}

PresetFileReport exportPresetFiles(const QStringList& files, const QString& folder,
                                   const ClashQuestion& ask) {
    PresetFileReport report;
    for (const QString& file : files) {
        ParameterMap map;
        if (!readValidPreset(file, map)) {
            report.invalid << file;
            continue;
        }
        const QString fileName = QFileInfo(file).fileName();
        QString target = folder + QLatin1Char('/') + fileName;
        if (QFileInfo::exists(target)) {
            const ClashAnswer answer = ask ? ask(target) : ClashAnswer::Skip;
            if (answer == ClashAnswer::Skip) {
                report.skipped << file;
                continue;
            }
            // Only the file name gets the number here. The content is copied unchanged, so the
            // preset inside keeps its name.
            if (answer == ClashAnswer::KeepBoth)
                for (int n = 2; QFileInfo::exists(target); ++n)
                    target = folder + QLatin1Char('/') + numberedFileName(fileName, n);
        }
        if (copyBytes(file, target))
            report.written << target;
        else
            report.failed << file;
    }
    return report;
}

bool deleteUserPreset(const QString& path, const QString& userFolder, QString& error) {
    // The check runs on the resolved path, so a link in the user folder that leads to a file
    // elsewhere is refused.
    if (!isInsideFolder(path, userFolder) || !QFileInfo(path).isFile()) {
        error = QStringLiteral("'%1' is not a user preset.").arg(path);
        return false;
    }
    if (!QFile::remove(path)) {
        error = QStringLiteral("'%1' could not be deleted.").arg(path);
        return false;
    }
    return true;
}

bool updateUserPreset(const QString& path, const QString& userFolder, const QString& language,
                      const PresetProperties& properties, bool replaceExisting, QString& newPath,
                      QString& error) {
    ParameterMap map;
    if (!isInsideFolder(path, userFolder) || !readValidPreset(path, map)) {
        error = QStringLiteral("'%1' is not a user preset.").arg(path);
        return false;
    }
    if (properties.name.trimmed().isEmpty()) {
        error = QStringLiteral("A preset needs a name.");
        return false;
    }
    const QFileInfo info(path);
    const QString target =
        info.absolutePath() + QLatin1Char('/') + escapePresetFileName(properties.category, properties.name);
    // Both sides are canonical paths. Were the same file taken for a different one because of its
    // spelling, the removal below would delete the preset just written.
    const bool renamed = canonicalTarget(target) != info.canonicalFilePath();
    if (renamed && QFileInfo::exists(target) && !replaceExisting) {
        error = QStringLiteral("A preset named '%1' already exists in '%2'.")
                    .arg(properties.name, properties.category);
        return false;
    }
    // The map read from the old file is reused, so parameters and the names in other languages
    // carry over into the new one.
    setProperties(map, language, properties);
    if (!writePresetFile(target, map, ProductNames::productName())) {
        error = QStringLiteral("'%1' could not be written.").arg(target);
        return false;
    }
    // The new file is in place: only now may the old one go.
    if (renamed && !QFile::remove(path)) {
        error = QStringLiteral("'%1' was written, but '%2' could not be removed.").arg(target, path);
        // Both files exist at this point. The caller gets the new path despite the false answer,
        // because that file holds the edited properties.
        newPath = target;
        return false;
    }
    newPath = target;
    return true;
}

QString recordRecentlyUsed(const QString& userFolder, const ParameterMap& parameters) {
    const QString folder = userFolder + QLatin1Char('/') + recentlyUsedFolderName();
    QString name = parameters.value(keys::SettingName).toString().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    // The category may be empty; only the name gets a substitute, and it shapes the file name even
    // when the map already has language names.
    const QString category = parameters.value(keys::SettingCategory).toString();
    const QString target = folder + QLatin1Char('/') + escapePresetFileName(category, name);
    ParameterMap map = parameters;
    // A preset without a named language cannot be read back.
    if (map.value(keys::LanguageNames).toMap().isEmpty())
        setProperties(map, kEnglish, {name, category, parameters.value(keys::SettingDescription).toString()});
    if (!writePresetFile(target, map, ProductNames::productName()))
        return QString();

    // The entry just written stays whatever the file times say.
    const QString written = QFileInfo(target).absoluteFilePath();
    // The new entry takes the first of the ten places. The others come newest first, so nine of
    // them stay: with eleven others in the folder, the two oldest are removed.
    int kept = 1;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QStringList{QStringLiteral("*.f1s")}, QDir::Files, QDir::Time);
    for (const QFileInfo& entry : entries) {
        // Skipped here because it is already counted, and because a file with a later time could
        // otherwise push it out of the list.
        if (entry.absoluteFilePath() == written)
            continue;
        if (kept < kRecentlyUsedLength)
            ++kept;
        else
            QFile::remove(entry.absoluteFilePath());
    }
    return target;
}

} // namespace lustrane
