/*
 * Keeps the map library on disk and in memory, where a map is a JPEG image plus an .f1s
 * description that names it. refreshMapCache first has createMissingMapDescriptions describe the
 * images that no description names, then reads the descriptions, tests their images with
 * reflectionMapImageProblem and fills the given cache by image file name. The name and path checks
 * keep a description from leading outside its folder. Decoding an image in full is left to
 * reflectionMapImageDamage, since a refresh looks at the first bytes only.
 */
#include "ui/reflectionmaps/ReflectionMapLibrary.h"

#include "app/BaseGraphicsApplication.h"
#include "app/codecs/ImageIO.h"
#include "app/codecs/ImageIOException.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"
#include "renderkit/reflection/ReflectionMapServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QUuid>
#include <QVariantMap>

namespace lustrane {

namespace {

const QStringList& imagePatterns() {
    // QDir matches name filters without regard to case unless told otherwise, so "GOLD.JPG" is
    // found as well.
    static const QStringList patterns = {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                         QStringLiteral("*.jpe")};
    return patterns;
}

QStringList listFiles(const QString& folder, const QStringList& patterns) {
    // No sorting: the folder's own order. Symbolic links are not library files.
    return QDir(folder).entryList(patterns, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
}

QString suffixOf(const QString& fileName) {
    // Only the last dot counts: "gold.v2.jpg" gives "jpg", and a name without a dot gives an empty
    // suffix.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString tr(const char* text) {
    return QCoreApplication::translate("ReflectionMapTreeWidget", text);
}

// The 'RfMp' text of a description, empty when it does not read or names nothing.
QString describedImage(const QString& path, ParameterMap& map) {
    // The map starts afresh for each description, so a caller that reuses one map over many files
    // finds no values of the file before.
    map = newParameterMap();
    bool changed = false;
    if (!readPresetFile(path, map, changed))
        return QString();
    return map.value(keys::ReflectionMap).toString();
}

} // namespace

QString reflectionMapsFolderName() {
    return QStringLiteral("/ReflectionMaps/");
}

QString reflectionMapFolder(bool userHalf) {
    // The services are asked on every call and either folder function may be unset, which counts
    // as having no settings folder.
    const ReflectionMapServices services = reflectionMapServices();
    const auto& folder = userHalf ? services.userSettingsFolder : services.factorySettingsFolder;
    const QString root = folder ? folder() : QString();
    // No settings folder: no library, rather than one at the root of the disk.
    if (root.isEmpty())
        return QString();
    return root + reflectionMapsFolderName();
}

ReflectionMapInfo ReflectionMapLibraryCache::value(const QString& mapFile) const {
    // Looks up with find because operator[] would add an empty entry for an unknown name. The
    // default info returned instead has valid set to false, which is how callers notice.
    const auto it = m_maps.find(mapFile);
    return it == m_maps.end() ? ReflectionMapInfo() : it->second;
}

QStringList ReflectionMapLibraryCache::keys() const {
    QStringList out;
    for (const auto& entry : m_maps)
        out.append(entry.first);
    return out;
}

ReflectionMapLibraryCache& factoryMapCache() {
    static ReflectionMapLibraryCache cache;
    return cache;
}

ReflectionMapLibraryCache& userMapCache() {
    static ReflectionMapLibraryCache cache;
    return cache;
}

ReflectionMapLibraryCache& mapCacheOf(bool userHalf) {
    return userHalf ? userMapCache() : factoryMapCache();
}

bool isPlainMapFileName(const QString& name) {
    // Both kinds of separator are refused on every platform, so a name is judged alike wherever
    // the library is used. The null character is refused because system calls would end the path
    // there.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString mapFileInFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !isPlainMapFileName(name))
        return QString();
    const QString path = withSlash(folder) + name;
    const QFileInfo info(path);
    // isFile() follows symbolic links and would accept a link to a regular file, so links need
    // their own test.
    if (info.isSymLink() || !info.isFile())
        return QString();
    return path;
}

QString reflectionMapImageProblem(const QString& folder, const QString& name) {
    if (!isPlainMapFileName(name))
        return tr("The name \"%1\" points outside the reflection map folder.").arg(name);
    const QFileInfo info(withSlash(folder) + name);
    // Tested before exists(), which follows the link: a link with no target would otherwise be
    // reported as a missing image.
    if (info.isSymLink())
        return tr("\"%1\" is a symbolic link.").arg(name);
    if (!info.exists())
        return tr("The image \"%1\" is missing.").arg(name);
    if (!info.isFile())
        return tr("\"%1\" is not a file.").arg(name);
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return tr("The image \"%1\" cannot be read.").arg(name);
    // Compares just the JPEG start bytes, which keeps a refresh of a large folder quick. A file
    // shorter than three bytes fails the comparison too.
    const QByteArray head = file.read(3);
    if (head != QByteArray("\xff\xd8\xff", 3))
        return tr("\"%1\" is not a JPEG image.").arg(name);
    return QString();
}

QString reflectionMapImageDamage(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return QString();
    static QHash<QString, QPair<QString, QString>> known; // path: (size and time, warning)
    // A file of 2048 bytes changed at 1000 ms gets the stamp "2048 1000". When size or time
    // differs from the remembered stamp, the image is decoded again and its entry replaced.
    const QString stamp = QString::number(info.size()) + QLatin1Char(' ') +
                          QString::number(info.lastModified().toMSecsSinceEpoch());
    const auto found = known.constFind(path);
    if (found != known.constEnd() && found->first == stamp)
        return found->second;
    QString warning;
    try {
        ImageIO io;
        io.readImage(path);
        warning = io.readWarning();
    } catch (const ImageIOException& e) {
        warning = tr("The JPEG file \"%1\" is damaged (%2); its lost parts would render grey.")
                      .arg(QDir::toNativeSeparators(path), e.message());
    } catch (...) {
        warning = tr("The JPEG file \"%1\" cannot be read.").arg(QDir::toNativeSeparators(path));
    }
    // Failures are remembered like successes, so a damaged file is not decoded again on every
    // call.
    known.insert(path, {stamp, warning});
    return warning;
}

void mapNameFromFileName(const QString& file, QString& name, QString& category) {
    QString base = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const QString suffix = suffixOf(base);
    if (!suffix.isEmpty())
        base.remove(QLatin1Char('.') + suffix, Qt::CaseSensitive);
    // "Metal - Gold" splits into "Metal " and " Gold", which are trimmed below. "Chrome" stays one
    // part and returns early, before category is touched.
    const QStringList parts = base.split(QLatin1Char('-'));
    if (parts.size() == 1) {
        name = base;
        return;
    }
    category = parts[0].trimmed();
    name = parts[1].trimmed();
}

void createMissingMapDescriptions(const QString& folder, bool renameImages) {
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    const QString base = withSlash(QDir(folder).absolutePath());
    BaseGraphicsApplication::makePathIn(QDir(), base);

    // The first pass collects the images that already have a description, the second describes the
    // rest. Without the first, each refresh would add another description for the same image.
    QStringList described;
    ParameterMap map;
    for (const QString& description : listFiles(base, {QStringLiteral("*.f1s")})) {
        const QString image = describedImage(base + description, map);
        if (!image.isEmpty() && !described.contains(image))
            described.append(image);
    }
    const QString language = BaseGraphicsApplication::uiLanguage();
    for (const QString& image : listFiles(base, imagePatterns())) {
        // Ignores case, so an image "Gold.JPG" counts as described by a text that says "gold.jpg".
        if (described.contains(image, Qt::CaseInsensitive))
            continue;
        ParameterMap fresh = newParameterMap();
        QString name;
        QString category;
        mapNameFromFileName(image, name, category);
        fresh.insert(keys::LanguageNames, QVariantMap{{language, name}});
        fresh.insert(keys::LanguageCategories, QVariantMap{{language, category}});
        fresh.insert(keys::LanguageDescriptions, QVariantMap{{language, QString()}});
        // One UUID names both files of a user map, so image and description can be matched by eye
        // in the folder.
        const QString uuid = QUuid::createUuid().toString();
        QString mapFile = image;
        if (renameImages) {
            const QString renamed = uuid + QLatin1Char('.') + suffixOf(image);
            // Rename never replaces a file; a failed one keeps the old name described.
            if (QFile::rename(base + image, base + renamed))
                mapFile = renamed;
        }
        // Stored after the rename, since the description must name the image as it is now called
        // on disk.
        fresh.insert(keys::ReflectionMap, mapFile);
        writePresetFile(base + uuid + QStringLiteral(".f1s"), fresh, QStringLiteral("Reflection Maps"));
    }
}

ReflectionMapInfo writeMapDescription(const ReflectionMapInfo& info, bool* ok) {
    ParameterMap map = newParameterMap();
    const QString language = BaseGraphicsApplication::uiLanguage();
    map.insert(keys::LanguageNames, QVariantMap{{language, info.name}});
    map.insert(keys::LanguageCategories, QVariantMap{{language, info.category}});
    map.insert(keys::LanguageDescriptions, QVariantMap{{language, info.description}});
    map.insert(keys::ReflectionMap, info.mapFile);
    // An empty path counts as not written. The returned info is the same either way, so only ok
    // tells a caller about a failure.
    const bool written = !info.descriptionPath.isEmpty() &&
                         writePresetFile(info.descriptionPath, map, QStringLiteral("Reflection Maps"));
    if (ok)
        *ok = written;
    return info;
}

void refreshMapCache(ReflectionMapLibraryCache& cache, const QString& folder, bool userHalf) {
    // Must come before the listing below, so that descriptions written just now are read in the
    // same refresh.
    createMissingMapDescriptions(folder, userHalf);
    cache.clear();
    // clear() empties the maps alone; without this line the reasons of the last refresh would stay
    // in the list.
    cache.skipped.clear();
    if (folder.isEmpty())
        return;
    const QString base = withSlash(folder);
    ParameterMap map;
    for (const QString& description : listFiles(base, {QStringLiteral("*.f1s")})) {
        const QString path = base + description;
        const QString image = describedImage(path, map);
        if (image.isEmpty())
            continue;
        const QString problem = reflectionMapImageProblem(base, image);
        if (!problem.isEmpty()) {
            cache.skipped.push_back({image, problem});
            continue;
        }
        // The texts come from the map that describedImage has just filled. When two descriptions
        // name the same image, the one listed later replaces the earlier.
        cache.insert(image, ReflectionMapInfo(map.value(keys::SettingCategory).toString(),
                                              map.value(keys::SettingName).toString(),
                                              map.value(keys::SettingDescription).toString(), image, path));
    }
}

bool copyFileSafely(const QString& source, const QString& target) {
    const QFileInfo from(source);
    // The target is also tested as a link because exists() is false for a link whose own target is
    // gone, and the name is taken all the same.
    if (from.isSymLink() || !from.isFile() || QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        // Reads at most 65536 bytes at a time, so a large image is not held in memory whole:
        // 150000 bytes take blocks of 65536, 65536 and 18928. An empty block counts as a failure
        // only when the file reports an error.
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return false;
        }
        if (out.write(block) != block.size()) {
            out.cancelWriting();
            return false;
        }
    }
    // A file that appeared meanwhile is not replaced.
    if (QFileInfo(target).exists()) {
        out.cancelWriting();
        return false;
    }
    // Until this call the data sits in a temporary file, so a copy that stops halfway leaves
    // nothing under the target name.
    return out.commit();
}

} // namespace lustrane
