/*
 * Tests scanning a preset folder into a catalog, the XML cache that can stand in for a scan, and
 * the thread that loads the catalog in the background. The fixture writes real preset files below
 * a temporary folder; a first loadPresetCatalog reads them and writes the cache, and the next one
 * is expected to answer from it. The fromCache flag tells the two apart, and scanPresetFolder,
 * which is given no cache path, supplies the entries to compare with. The effect codes must be
 * registered before presets are read, so SetUp and the thread test do that first.
 */
#include "presets/PresetCatalog.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/FourCC.h"
#include "presets/PresetCacheThread.h"
#include "presets/PresetFiles.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace lustrane;

namespace {

// The preset reader keeps only registered keys.
void catalogRegisterEffectCode() {
    for (const std::int32_t code : {fourCC("luwO"), fourCC("lubW")})
        registerParameter(keys::FilterMode, QVariant::Int, 0, QStringLiteral("Filter Mode"), code, true);
}

const QString kCatalogLanguage = QStringLiteral("en-us");
constexpr std::int32_t kWood = fourCC("luwO");
constexpr std::int32_t kBrick = fourCC("lubW");

ParameterMap presetMap(const QString& category, const QString& name, std::int32_t effect,
                       const QString& description = QString()) {
    ParameterMap map;
    map.insert(keys::LanguageNames, QVariantMap{{kCatalogLanguage, name}});
    map.insert(keys::LanguageCategories, QVariantMap{{kCatalogLanguage, category}});
    map.insert(keys::LanguageDescriptions, QVariantMap{{kCatalogLanguage, description}});
    map.insert(keys::FilterMode, effect);
    return map;
}

// The file name is built from category and name, as in Wood__Oak.f1s, and the cache tests look for
// that exact text. Nothing here creates the folder first, so the tests rely on writePresetFile
// doing it.
QString catalogWritePreset(const QString& folder, const QString& category, const QString& name,
                           std::int32_t effect = kWood, const QString& description = QString()) {
    const QString path = folder + "/" + category + "__" + name + ".f1s";
    EXPECT_TRUE(writePresetFile(path, presetMap(category, name, effect, description), "Lustrane"));
    return path;
}

QByteArray catalogBytesOf(const QString& path) {
    QFile f(path);
    // The marker keeps an unreadable file apart from an empty one; otherwise a deleted Empty.f1s
    // would pass as untouched.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test records the failure and
    // carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Keeps the catalog's order, so comparing with a list checks the sorting as well as the contents.
QStringList namesOf(const PresetCatalog& catalog) {
    QStringList names;
    for (const PresetEntry& e : catalog.entries)
        names << e.category + "/" + e.name + (e.recentlyUsed ? " (recent)" : "");
    return names;
}

// A user folder with three good presets, one in Recently Used.
class PresetCatalogTest : public ::testing::Test {
public:
    // These members are public because the change functions in the stale cache test reach them
    // through a PresetCatalogTest reference, which protected access from the derived test class
    // would not allow.
    QTemporaryDir dir;
    QString folder() const { return dir.path() + "/presets"; }
    QString cache() const { return dir.path() + "/cache/userCache.xml"; }

protected:
    void SetUp() override {
        catalogRegisterEffectCode();
        catalogWritePreset(folder(), "Wood", "Oak", kWood, "Light oak boards");
        catalogWritePreset(folder(), "Brick Wall", "Old Red", kBrick);
        catalogWritePreset(folder() + "/Recently Used", "Wood", "Walnut", kWood);
    }
};

} // namespace

TEST_F(PresetCatalogTest, ScanListsPresetsByCategoryAndMarksRecentlyUsed) {
    const PresetCatalog catalog = scanPresetFolder(folder(), kCatalogLanguage);
    // SetUp writes Oak first, yet Brick Wall leads: the order comes from the catalog, not from
    // writing. The indexes below depend on it, with entry 0 being Old Red and entry 1 Oak.
    EXPECT_EQ(namesOf(catalog), (QStringList{"Brick Wall/Old Red", "Wood/Oak", "Wood/Walnut (recent)"}));
    EXPECT_TRUE(catalog.skipped.isEmpty());
    EXPECT_EQ(catalog.entries[1].description, "Light oak boards");
    EXPECT_EQ(catalog.entries[0].effect, kBrick);
    EXPECT_FALSE(catalog.fromCache);
}

TEST_F(PresetCatalogTest, MalformedPresetsAreSkippedNamedAndLeftUntouched) {
    // Four ways to fail: cut off inside an attribute name, a version other than 1, a keyid that is
    // not a number, and no bytes at all.
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"Truncated.f1s",
         "<?xml version=\"1.0\"?><setting vtxml_version=\"1\"><languages><lang locale=\"en_us\" na"},
        {"Version.f1s",
         "<setting vtxml_version=\"2\"><languages><lang locale=\"en_us\" name=\"V\"/></languages>"
         "<parameters/></setting>"},
        {"Keyid.f1s",
         "<setting vtxml_version=\"1\"><languages><lang locale=\"en_us\" name=\"K\"/></languages>"
         "<parameters><param keyid=\"abc\">1</param></parameters></setting>"},
        {"Empty.f1s", ""},
    };
    for (const auto& c : cases)
        writeBytes(folder() + "/" + c.file, c.bytes);

    // The order matters: the first pass finds no cache and writes one, the second reads it.
    // Skipped files and their reasons must therefore survive in the cache too.
    for (const bool useCache : {false, true}) {
        SCOPED_TRACE(useCache ? "from the cache" : "from the files");
        const PresetCatalog catalog = loadPresetCatalog(folder(), cache(), kCatalogLanguage);
        EXPECT_EQ(catalog.fromCache, useCache);
        EXPECT_EQ(namesOf(catalog), (QStringList{"Brick Wall/Old Red", "Wood/Oak", "Wood/Walnut (recent)"}));
        QStringList skipped;
        for (const SkippedPreset& s : catalog.skipped) {
            skipped << QFileInfo(s.path).fileName();
            EXPECT_FALSE(s.reason.isEmpty());
        }
        // Sorted here because the test makes no demand on the order of skipped files.
        skipped.sort();
        EXPECT_EQ(skipped, (QStringList{"Empty.f1s", "Keyid.f1s", "Truncated.f1s", "Version.f1s"}));
    }
    for (const auto& c : cases)
        EXPECT_EQ(catalogBytesOf(folder() + "/" + c.file), c.bytes) << c.file;
}

TEST_F(PresetCatalogTest, CurrentCacheIsUsedAndEqualsTheFiles) {
    const PresetCatalog built = loadPresetCatalog(folder(), cache(), kCatalogLanguage);
    ASSERT_TRUE(QFileInfo::exists(cache()));
    const PresetCatalog cached = loadPresetCatalog(folder(), cache(), kCatalogLanguage);
    EXPECT_FALSE(built.fromCache);
    EXPECT_TRUE(cached.fromCache);
    EXPECT_EQ(cached.entries, built.entries);
}

TEST_F(PresetCatalogTest, CacheGivesBackNamesWithMarkupLineBreaksAndAnyScript) {
    // XML parsers turn a raw carriage return into a line feed, and raw tabs and line breaks in
    // attributes into spaces. Text like this comes back equal only if the cache writes such
    // characters as references.
    catalogWritePreset(folder(), "Quotes & <Tags>", "\"Ünïcödé\" 'name' 😀 >", kBrick,
                       "Line one\nline two\ttab & more > less < \r end");
    // Text that already looks escaped must be escaped once more: "&amp; literally" has to be
    // stored as "&amp;amp; literally", or reading it would give "& literally".
    catalogWritePreset(folder() + "/Recently Used", "&amp; literally", "Ω;#10;", kWood, "&#10; as text");
    const PresetCatalog built = loadPresetCatalog(folder(), cache(), kCatalogLanguage);
    // Three presets from SetUp and the two above. Without this check, two catalogs that both
    // lacked the odd names would still compare equal.
    ASSERT_EQ(built.entries.size(), 5);
    const PresetCatalog cached = loadPresetCatalog(folder(), cache(), kCatalogLanguage);
    EXPECT_TRUE(cached.fromCache);
    EXPECT_EQ(cached.entries, built.entries);
}

TEST_F(PresetCatalogTest, StaleOrForeignCacheIsRebuiltFromTheFiles) {
    using Change = std::function<void(PresetCatalogTest&)>;
    // Replaces every occurrence of the text in the cache. The check comes first so that a change
    // in the cache's wording shows up as a failure here and not as an edit that did nothing.
    const auto editCache = [](PresetCatalogTest& t, const char* from, const char* to) {
        QByteArray text = catalogBytesOf(t.cache());
        ASSERT_TRUE(text.contains(from)) << from;
        writeBytes(t.cache(), text.replace(from, to));
    };
    // A case changes the cache or the folder after a good cache was written, or asks for another
    // language on the second load. Whatever the change, the load must fall back to the files.
    const struct {
        const char* what;
        Change change;
        QString language;
    } cases[] = {
        {"missing", [](PresetCatalogTest& t) { QFile::remove(t.cache()); }, kCatalogLanguage},
        {"damaged", [](PresetCatalogTest& t) { writeBytes(t.cache(), "<presetCache version=\"1\" fol"); },
         kCatalogLanguage},
        {"not xml", [](PresetCatalogTest& t) { writeBytes(t.cache(), QByteArray(300, '\x01')); },
         kCatalogLanguage},
        {"another version", [&](PresetCatalogTest& t) { editCache(t, "version=\"1\"", "version=\"7\""); },
         kCatalogLanguage},
        {"another folder", [&](PresetCatalogTest& t) { editCache(t, "/presets\"", "/elsewhere\""); },
         kCatalogLanguage},
        {"another language", [](PresetCatalogTest&) {}, "de-de"},
        {"a file outside the folder",
         [&](PresetCatalogTest& t) { editCache(t, "file=\"Wood__Oak.f1s\"", "file=\"../Wood__Oak.f1s\""); },
         kCatalogLanguage},
        {"a file named twice",
         [&](PresetCatalogTest& t) {
             // The cached entry for Oak now carries the file name of Old Red. The number of
             // entries still matches the folder, so counting alone would not notice.
             editCache(t, "file=\"Wood__Oak.f1s\"", "file=\"Brick Wall__Old Red.f1s\"");
         },
         kCatalogLanguage},
        {"an attribute of another cache",
         [&](PresetCatalogTest& t) { editCache(t, "<preset file=", "<preset kind=\"x\" file="); },
         kCatalogLanguage},
        {"a control character",
         [&](PresetCatalogTest& t) { editCache(t, "name=\"Oak\"", "name=\"O\x01k\""); }, kCatalogLanguage},
        {"a size not in digits", [&](PresetCatalogTest& t) { editCache(t, "size=\"", "size=\"+"); },
         kCatalogLanguage},
        {"no closing element", [&](PresetCatalogTest& t) { editCache(t, "</presetCache>", ""); },
         kCatalogLanguage},
        {"a preset added", [](PresetCatalogTest& t) { catalogWritePreset(t.folder(), "Wood", "Pine"); },
         kCatalogLanguage},
        {"a preset removed", [](PresetCatalogTest& t) { QFile::remove(t.folder() + "/Wood__Oak.f1s"); },
         kCatalogLanguage},
        {"a preset rewritten",
         [](PresetCatalogTest& t) {
             catalogWritePreset(t.folder(), "Wood", "Oak", kWood, "Now a much longer description of oak");
         },
         kCatalogLanguage},
        {"a preset older",
         [](PresetCatalogTest& t) {
             // Opened without truncating, since only the time is to change: size and bytes stay as
             // they were. The new time is three days in the past, so a check for files newer than
             // the cache would miss it.
             QFile f(t.folder() + "/Wood__Oak.f1s");
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(
                 f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
         },
         kCatalogLanguage},
    };
    // Folder and cache carry over from case to case, so their order counts. The last case opens
    // Wood__Oak.f1s, which one case deletes and the next one writes again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the cache up to date in the usual language first. After the "de-de" case, for
        // instance, the cache would otherwise be stale before the next change was made.
        loadPresetCatalog(folder(), cache(), kCatalogLanguage);
        c.change(*this);
        const PresetCatalog loaded = loadPresetCatalog(folder(), cache(), c.language);
        EXPECT_FALSE(loaded.fromCache);
        // A fresh scan is the reference here because the expected entries differ between cases,
        // for example once Pine has been added.
        EXPECT_EQ(loaded.entries, scanPresetFolder(folder(), c.language).entries);
        // The rebuilt cache is current again.
        EXPECT_TRUE(loadPresetCatalog(folder(), cache(), c.language).fromCache);
    }
}

TEST(PresetCacheThreadTest, FillsOffTheCallingThreadWhileItsEventLoopRuns) {
    catalogRegisterEffectCode();
    QTemporaryDir dir;
    const QString folder = dir.path() + "/user";
    // A thousand files give the thread enough work for the timer to fire meanwhile. The number 8
    // becomes "Preset 0008" in "Category 1", so names are unique while seven categories are
    // shared.
    for (int i = 0; i < 1000; ++i)
        catalogWritePreset(folder, QString("Category %1").arg(i % 7),
                           QString("Preset %1").arg(i, 4, 10, QChar('0')));

    // An event loop and timers need an application object, and there may be only one, so it is
    // made only if none exists. QCoreApplication keeps referring to argc and argv, hence the
    // statics; it is left alive for tests that run later.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_presets";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
    }
    PresetCacheThread thread(folder, dir.path() + "/userCache.xml", kCatalogLanguage);
    QEventLoop loop;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // The signal comes from the worker while the loop belongs to this thread, so quit is queued.
    // Connecting before start means that even a thread which finishes before exec still ends the
    // loop.
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    ticker.start(1);
    thread.start();
    loop.exec();
    // At least one tick shows that this thread kept handling events before the worker finished.
    EXPECT_GT(ticks, 0);
    // Read only after finished has arrived, so the worker is no longer filling the catalog.
    EXPECT_EQ(thread.catalog().entries.size(), 1000);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/userCache.xml"));
    EXPECT_TRUE(loadPresetCatalog(folder, dir.path() + "/userCache.xml", kCatalogLanguage).fromCache);
}
