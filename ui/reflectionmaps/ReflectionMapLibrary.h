#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace lustrane {

// The sub-folder of a settings folder that holds one half of the map library.
QString reflectionMapsFolderName();
// The map folder of a half: its settings folder followed by "/ReflectionMaps/"; the same
// folders the render reads maps from.
QString reflectionMapFolder(bool userHalf);

// One map of the library.
struct ReflectionMapInfo {
    QString category;
    QString name;
    QString description;
    QString mapFile;
    QString descriptionPath;
    bool valid = false;

    ReflectionMapInfo() = default;
    ReflectionMapInfo(QString category, QString name, QString description, QString mapFile,
                      QString descriptionPath)
        : category(std::move(category)), name(std::move(name)), description(std::move(description)),
          mapFile(std::move(mapFile)), descriptionPath(std::move(descriptionPath)), valid(true) {}
};

// A map left out of a cache, and why.
struct SkippedReflectionMap {
    QString file;
    QString reason;
};

// The maps of one half by image file name (case-sensitive order).
class ReflectionMapLibraryCache {
public:
    void insert(const QString& mapFile, const ReflectionMapInfo& info) { m_maps[mapFile] = info; }
    ReflectionMapInfo& operator[](const QString& mapFile) { return m_maps[mapFile]; }
    ReflectionMapInfo value(const QString& mapFile) const;
    bool contains(const QString& mapFile) const { return m_maps.count(mapFile) != 0; }
    int remove(const QString& mapFile) { return int(m_maps.erase(mapFile)); }
    QStringList keys() const;
    void clear() { m_maps.clear(); }
    bool isEmpty() const { return m_maps.empty(); }
    int size() const { return int(m_maps.size()); }

    // What the last refresh left out.
    std::vector<SkippedReflectionMap> skipped;

private:
    std::map<QString, ReflectionMapInfo> m_maps;
};

// The two process-wide caches; main thread only.
ReflectionMapLibraryCache& factoryMapCache();
ReflectionMapLibraryCache& userMapCache();
ReflectionMapLibraryCache& mapCacheOf(bool userHalf);

// A name that stays inside its folder: not empty, no separator, not "." or "..".
bool isPlainMapFileName(const QString& name);
// The path of name in folder when name is plain and the file there is a regular file, not a
// symbolic link; empty otherwise.
QString mapFileInFolder(const QString& folder, const QString& name);
// Why the image of name in folder cannot be used as a map; empty when it can (a readable
// regular file that starts like a JPEG).
QString reflectionMapImageProblem(const QString& folder, const QString& name);
// What is wrong with a map image's data (a truncated or corrupt JPEG, whose lost rows would
// render grey), in the words input files get; empty when it decodes whole. Remembered per
// file, size and time; main thread only.
QString reflectionMapImageDamage(const QString& path);

// Proposes a name and a category from a file name: "Metal - Gold.jpg" gives Gold in Metal;
// without a "-" the category is left as it was.
void mapNameFromFileName(const QString& file, QString& name, QString& category);

// Writes a description for every image of folder that no readable description names; in
// the user half the image takes the UUID name of its new description.
void createMissingMapDescriptions(const QString& folder, bool renameImages);

// Writes info as a description at its descriptionPath (through a temporary file and a
// rename); hands info back. ok tells whether it was written.
ReflectionMapInfo writeMapDescription(const ReflectionMapInfo& info, bool* ok = nullptr);

// Describes the missing images, then reads the folder's descriptions into cache. Maps whose
// image is missing, unreadable or not a JPEG, and descriptions naming a file outside the
// folder, are left out and listed in cache.skipped.
void refreshMapCache(ReflectionMapLibraryCache& cache, const QString& folder, bool userHalf);

// Copies source to target through a temporary file and a rename; fails when target exists,
// when source is no regular file or a symbolic link.
bool copyFileSafely(const QString& source, const QString& target);

} // namespace lustrane
