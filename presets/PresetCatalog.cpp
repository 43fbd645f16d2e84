#include "presets/PresetCatalog.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "platform/FileListing.h"
#include "presets/PresetFiles.h"
#include "presets/PresetReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace lustrane {

namespace {

constexpr int kCacheVersion = 1;
// A cache larger than this is not ours: rebuild instead of parsing it.
constexpr qint64 kMaxCacheBytes = 64 * 1024 * 1024;

struct PresetFile {
    QString path;
    bool recentlyUsed = false;
    qint64 size = 0;
    qint64 modified = 0;
};

QVector<PresetFile> listPresetFiles(const QString& folder) {
    QVector<PresetFile> files;
    const auto add = [&files](const QString& dirPath, bool recent) {
        std::vector<platform::ListedFile> listed;
        platform::listFiles(QFile::encodeName(dirPath).toStdString(), ".f1s", listed);
        for (const platform::ListedFile& f : listed)
            files.push_back({dirPath + QLatin1Char('/') + QFile::decodeName(f.name.c_str()), recent, f.size,
                             f.modifiedMs});
    };
    add(folder, false);
    add(folder + QLatin1Char('/') + recentlyUsedFolderName(), true);
    return files;
}

bool entryBefore(const PresetEntry& a, const PresetEntry& b) {
    if (const int c = a.category.compare(b.category, Qt::CaseInsensitive))
        return c < 0;
    if (const int c = a.name.compare(b.name, Qt::CaseInsensitive))
        return c < 0;
    return a.path < b.path;
}

void sortEntries(QVector<PresetEntry>& entries) {
    // A cache is written sorted: checking costs a third of sorting again.
    if (!std::is_sorted(entries.begin(), entries.end(), entryBefore))
        std::sort(entries.begin(), entries.end(), entryBefore);
}

QString relativeName(const PresetEntry& entry) {
    return QFileInfo(entry.path).fileName();
}

QString absoluteFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

bool PresetEntry::operator==(const PresetEntry& other) const {
    return path == other.path && name == other.name && category == other.category &&
           description == other.description && effect == other.effect && recentlyUsed == other.recentlyUsed &&
           size == other.size && modified == other.modified;
}

QString recentlyUsedFolderName() {
    return QStringLiteral("Recently Used");
}

QString presetCacheFileName(bool factory) {
    return factory ? QStringLiteral("factoryCache.xml") : QStringLiteral("userCache.xml");
}

PresetCatalog scanPresetFolder(const QString& folder, const QString& language) {
    PresetCatalog catalog;
    catalog.folder = absoluteFolder(folder);
    catalog.language = language;
    for (const PresetFile& file : listPresetFiles(catalog.folder)) {
        if (file.size == 0) {
            catalog.skipped.push_back(
                {file.path, QStringLiteral("the file is empty"), file.size, file.modified});
            continue;
        }
        ParameterMap map;
        bool changed = false;
        if (!readPresetFile(file.path, map, changed)) {
            catalog.skipped.push_back(
                {file.path, QStringLiteral("the file is no preset of this version or cannot be read"),
                 file.size, file.modified});
            continue;
        }
        PresetEntry entry;
        entry.path = file.path;
        const PresetProperties properties = propertiesOf(map, catalog.language);
        entry.name = properties.name;
        entry.category = properties.category;
        entry.description = properties.description;
        entry.effect = parameterInt(map, keys::FilterMode);
        entry.recentlyUsed = file.recentlyUsed;
        entry.size = file.size;
        entry.modified = file.modified;
        catalog.entries.push_back(entry);
    }
    sortEntries(catalog.entries);
    return catalog;
}

QString presetCacheXml(const PresetCatalog& catalog) {
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("presetCache"));
    xml.writeAttribute(QStringLiteral("version"), QString::number(kCacheVersion));
    xml.writeAttribute(QStringLiteral("folder"), catalog.folder);
    xml.writeAttribute(QStringLiteral("language"), catalog.language);
    for (const PresetEntry& entry : catalog.entries) {
        xml.writeStartElement(QStringLiteral("preset"));
        xml.writeAttribute(QStringLiteral("file"), relativeName(entry));
        xml.writeAttribute(QStringLiteral("recent"),
                           entry.recentlyUsed ? QStringLiteral("1") : QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("size"), QString::number(entry.size));
        xml.writeAttribute(QStringLiteral("modified"), QString::number(entry.modified));
        xml.writeAttribute(QStringLiteral("effect"), QString::number(entry.effect));
        xml.writeAttribute(QStringLiteral("name"), entry.name);
        xml.writeAttribute(QStringLiteral("category"), entry.category);
        xml.writeAttribute(QStringLiteral("description"), entry.description);
        xml.writeEndElement();
    }
    for (const SkippedPreset& skipped : catalog.skipped) {
        const QFileInfo info(skipped.path);
        xml.writeStartElement(QStringLiteral("skipped"));
        xml.writeAttribute(QStringLiteral("file"), info.fileName());
        xml.writeAttribute(QStringLiteral("recent"),
                           info.absolutePath() != catalog.folder ? QStringLiteral("1") : QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("size"), QString::number(skipped.size));
        xml.writeAttribute(QStringLiteral("modified"), QString::number(skipped.modified));
        xml.writeAttribute(QStringLiteral("reason"), skipped.reason);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

bool writePresetCache(const QString& cachePath, const PresetCatalog& catalog) {
    if (!QDir().mkpath(QFileInfo(cachePath).absolutePath()))
        return false;
    QSaveFile file(cachePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(presetCacheXml(catalog).toUtf8());
    return file.commit();
}

bool readPresetCache(const QString& cachePath, const QString& folder, const QString& language,
                     PresetCatalog& out) {
    QFile file(cachePath);
    if (file.size() > kMaxCacheBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QString wantedFolder = absoluteFolder(folder);
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("presetCache"))
        return false;
    const QXmlStreamAttributes root = xml.attributes();
    if (root.value(QLatin1String("version")) != QString::number(kCacheVersion) ||
        root.value(QLatin1String("folder")) != wantedFolder ||
        root.value(QLatin1String("language")) != language)
        return false;

    PresetCatalog catalog;
    catalog.folder = wantedFolder;
    catalog.language = language;
    const QString recentFolder =
        wantedFolder + QLatin1Char('/') + recentlyUsedFolderName() + QLatin1Char('/');
    // What the cache says of each file, to hold against the folder below.
    QHash<QString, PresetFile> cached;
    while (xml.readNextStartElement()) {
        const bool isPreset = xml.name() == QLatin1String("preset");
        if (!isPreset && xml.name() != QLatin1String("skipped"))
            return false;
        const QXmlStreamAttributes a = xml.attributes();
        PresetFile f;
        f.recentlyUsed = a.value(QLatin1String("recent")) == QLatin1String("1");
        f.path = (f.recentlyUsed ? recentFolder : wantedFolder + QLatin1Char('/')) +
                 a.value(QLatin1String("file")).toString();
        bool sizeOk = false, timeOk = false, effectOk = true;
        f.size = a.value(QLatin1String("size")).toLongLong(&sizeOk);
        f.modified = a.value(QLatin1String("modified")).toLongLong(&timeOk);
        if (isPreset) {
            PresetEntry entry;
            entry.path = f.path;
            entry.recentlyUsed = f.recentlyUsed;
            entry.size = f.size;
            entry.modified = f.modified;
            entry.effect = a.value(QLatin1String("effect")).toInt(&effectOk);
            entry.name = a.value(QLatin1String("name")).toString();
            entry.category = a.value(QLatin1String("category")).toString();
            entry.description = a.value(QLatin1String("description")).toString();
            catalog.entries.push_back(entry);
        } else {
            catalog.skipped.push_back(
                {f.path, a.value(QLatin1String("reason")).toString(), f.size, f.modified});
        }
        if (!sizeOk || !timeOk || !effectOk || cached.contains(f.path))
            return false;
        cached.insert(f.path, f);
        xml.skipCurrentElement();
    }
    if (xml.hasError())
        return false;

    // The files rule: every preset file on disk must be listed unchanged, and
    // nothing else. This also keeps every cached path inside the folder.
    const QVector<PresetFile> files = listPresetFiles(wantedFolder);
    if (files.size() != cached.size())
        return false;
    for (const PresetFile& f : files) {
        const auto it = cached.constFind(f.path);
        if (it == cached.constEnd() || it->size != f.size || it->modified != f.modified)
            return false;
    }
    sortEntries(catalog.entries);
    catalog.fromCache = true;
    out = std::move(catalog);
    return true;
}

PresetCatalog loadPresetCatalog(const QString& folder, const QString& cachePath, const QString& language) {
    PresetCatalog catalog;
    if (!cachePath.isEmpty() && readPresetCache(cachePath, folder, language, catalog))
        return catalog;
    catalog = scanPresetFolder(folder, language);
    if (!cachePath.isEmpty())
        writePresetCache(cachePath, catalog);
    return catalog;
}

} // namespace lustrane
