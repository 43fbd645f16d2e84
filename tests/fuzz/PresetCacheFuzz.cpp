#include "presets/PresetCatalog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace lustrane;

// A cache file and a preset folder as a user's disk may hold them: the cache is
// read against the folder, then the folder is scanned with the input as one of
// its presets. Either gives a catalogue or a refusal, nothing else.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString folder = dir.filePath("presets");
    QDir().mkpath(folder);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    {
        QFile cache(dir.filePath("cache.xml"));
        if (!cache.open(QIODevice::WriteOnly))
            return 0;
        cache.write(bytes);
    }
    {
        QFile preset(folder + "/Fuzzed.f1s");
        if (!preset.open(QIODevice::WriteOnly))
            return 0;
        preset.write(bytes);
    }
    PresetCatalog catalog;
    readPresetCache(dir.filePath("cache.xml"), folder, QStringLiteral("en-us"), catalog);
    const PresetCatalog scanned = scanPresetFolder(folder, QStringLiteral("en-us"));
    // What a scan writes as its cache reads back.
    PresetCatalog back;
    if (writePresetCache(dir.filePath("again.xml"), scanned))
        readPresetCache(dir.filePath("again.xml"), folder, QStringLiteral("en-us"), back);
    return 0;
}
