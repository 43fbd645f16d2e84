#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

namespace lustrane {

// One preset file as the trees list it: what a reader shows and filters by,
// and the file's size and time, which tell whether a cached entry is stale.
struct PresetEntry {
    QString path;            // absolute
    QString name;            // 'SEna' in the interface language
    QString category;        // 'SEca'
    QString description;     // 'SEde'
    std::int32_t effect = 0; // 'FiMO', 0 when the preset names none
    bool recentlyUsed = false;
    qint64 size = 0;
    qint64 modified = 0; // milliseconds since the epoch

    bool operator==(const PresetEntry& other) const;
    bool operator!=(const PresetEntry& other) const { return !(*this == other); }
};

// A preset file that could not be listed, and why.
struct SkippedPreset {
    QString path;
    QString reason;
    qint64 size = 0;
    qint64 modified = 0;
};

struct PresetCatalog {
    QString folder;               // absolute
    QString language;             // the interface language the names were read in
    QVector<PresetEntry> entries; // sorted by category, then name, then path
    QVector<SkippedPreset> skipped;
    bool fromCache = false;
};

// The sub-folder of a user folder that holds the Recently Used presets.
QString recentlyUsedFolderName();
// How many presets Recently Used keeps; older ones are removed when a new one
// is recorded.
constexpr int kRecentlyUsedLength = 10;

// Reads every ".f1s" file directly in folder (and in its "Recently Used"
// sub-folder, marked). A file that is no valid preset is skipped and named,
// never changed.
PresetCatalog scanPresetFolder(const QString& folder, const QString& language);

// The cache document of a catalogue: its folder, language and entries, with
// each file's size and time. Skipped files are cached too, so a malformed file
// does not force a rebuild at every start and is still named.
QString presetCacheXml(const PresetCatalog& catalog);
// Writes the cache through a temporary file and a rename. False when it
// cannot be written.
bool writePresetCache(const QString& cachePath, const PresetCatalog& catalog);

// True, with the catalogue the cache holds, when the cache is still that of
// folder: same version, folder and language, and the folder's preset files
// are exactly those listed, with the same sizes and times. Otherwise false:
// the caller rebuilds from the files, never trusting the cache over them.
bool readPresetCache(const QString& cachePath, const QString& folder, const QString& language,
                     PresetCatalog& out);

// The cache when it is current, else a scan of the folder, whose cache is
// then rewritten (when cachePath is not empty).
PresetCatalog loadPresetCatalog(const QString& folder, const QString& cachePath, const QString& language);

// The cache file names: "factoryCache.xml" for the factory tree, else
// "userCache.xml".
QString presetCacheFileName(bool factory);

} // namespace lustrane
