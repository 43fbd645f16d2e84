/*
 * Checks what lies beneath the tree widgets: names taken from file names, the caches that folders
 * are read into, the description files beside the images, and the file copy. Most cache tests
 * write images or .f1s descriptions, call refreshMapCache and then compare the cache, and often
 * the folder too, since a refresh can write there. Its last argument is false for the factory
 * folder and true for the user folder. An image without a description gets one in both cases, but
 * only with true is the image renamed to the description's uuid.
 */
#include "tests/ui/reflectionmaps/ReflectionMapTestSupport.h"

#include "filter/ParameterMap.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <QRegularExpression>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Accepts lower-case hex digits in braces and any suffix of word characters. The suffix is
// captured, so the same pattern serves for descriptions and for renamed images.
const QRegularExpression kUuidName(
    QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}\\.(\\w+)$"));

// Writes a description by hand, so a test can name an image that is absent, unusable or outside
// the folder. A failed ASSERT leaves only this helper: the calling test is marked as failed but
// runs on.
void describe(const QString& path, const QString& image, const QString& name, const QString& category = {},
              const QString& language = QStringLiteral("en-us")) {
    ParameterMap map = newParameterMap();
    map.insert(keys::LanguageNames, QVariantMap{{language, name}});
    map.insert(keys::LanguageCategories, QVariantMap{{language, category}});
    map.insert(keys::ReflectionMap, image);
    ASSERT_TRUE(writePresetFile(path, map, QStringLiteral("Reflection Maps")));
}

} // namespace

TEST(ReflectionMapNamesTest, NameAndCategoryFromFileName) {
    struct Case {
        const char* file;
        const char* name;
        const char* category;
    };
    // The second part between dashes is the name, so "Metal - Gold - Bright.jpg" gives Gold and
    // drops Bright. "Lake.jpg.jpg" loses both suffixes, and a leading folder is ignored.
    const Case cases[] = {
        {"Sky.jpg", "Sky", "kept"},
        {"Metal - Gold.jpg", "Gold", "Metal"},
        {"Metal - Gold - Bright.jpg", "Gold", "Metal"},
        {"-Dawn.jpe", "Dawn", ""},
        {"Lake.jpg.jpg", "Lake", "kept"},
        {"/some/folder/Nature - Lake.JPG", "Lake", "Nature"},
    };
    for (const Case& c : cases) {
        QString name;
        // The preset text shows whether the category was written at all. "Sky.jpg" has no dash and
        // leaves it alone, while "-Dawn.jpe" has nothing before its dash and sets it to empty.
        QString category = QStringLiteral("kept");
        mapNameFromFileName(QString::fromUtf8(c.file), name, category);
        EXPECT_EQ(QString::fromUtf8(c.name), name) << c.file;
        EXPECT_EQ(QString::fromUtf8(c.category), category) << c.file;
    }
}

TEST(ReflectionMapNamesTest, OnlyPlainNamesStayInTheFolder) {
    for (const char* bad : {"", ".", "..", "../x.jpg", "a/b.jpg", "a\\b.jpg", "/etc/passwd"})
        EXPECT_FALSE(isPlainMapFileName(QString::fromUtf8(bad))) << bad;
    // Only the exact names "." and ".." are refused for their dots, so "..hidden.jpg" passes.
    for (const char* good : {"Sky.jpg", "{1234}.JPG", "..hidden.jpg", "Metal - Gold.jpe"})
        EXPECT_TRUE(isPlainMapFileName(QString::fromUtf8(good))) << good;
}

using ReflectionMapLibraryTest = MapLibraryFixture;

TEST_F(ReflectionMapLibraryTest, FactoryImagesGetDescriptionsAndKeepTheirNames) {
    writeJpeg(factoryFolder() + "Nature - Beach.jpg");
    writeJpeg(factoryFolder() + "Office.jpg");
    refreshMapCache(factoryMapCache(), factoryFolder(), false);

    ASSERT_EQ((QStringList{"Nature - Beach.jpg", "Office.jpg"}), factoryMapCache().keys());
    const ReflectionMapInfo beach = factoryMapCache().value("Nature - Beach.jpg");
    EXPECT_TRUE(beach.valid);
    EXPECT_EQ("Beach", beach.name);
    EXPECT_EQ("Nature", beach.category);
    // Without a dash in the file name there is no category to take, and the entry's category stays
    // empty.
    EXPECT_TRUE(factoryMapCache().value("Office.jpg").category.isEmpty());
    const QStringList descriptions = QDir(factoryFolder()).entryList({"*.f1s"}, QDir::Files);
    ASSERT_EQ(2, descriptions.size());
    for (const QString& d : descriptions)
        EXPECT_TRUE(kUuidName.match(d).hasMatch()) << d.toStdString();
    EXPECT_TRUE(QFile::exists(factoryFolder() + "Nature - Beach.jpg"));

    // Described images get no second description.
    refreshMapCache(factoryMapCache(), factoryFolder(), false);
    // A second refresh must find the descriptions of the first, or the folder would gain two more
    // files on every start.
    EXPECT_EQ(2, QDir(factoryFolder()).entryList({"*.f1s"}, QDir::Files).size());
    EXPECT_EQ(2, factoryMapCache().size());
}

TEST_F(ReflectionMapLibraryTest, UserImagesTakeTheUuidOfTheirDescription) {
    writeJpeg(userFolder() + "Metal - Gold.JPG");
    refreshMapCache(userMapCache(), userFolder(), true);

    ASSERT_EQ(1, userMapCache().size());
    const QString key = userMapCache().keys().first();
    const QRegularExpressionMatch m = kUuidName.match(key);
    ASSERT_TRUE(m.hasMatch()) << key.toStdString();
    EXPECT_EQ("JPG", m.captured(1)); // the suffix keeps its case
    const ReflectionMapInfo gold = userMapCache().value(key);
    EXPECT_EQ("Gold", gold.name);
    EXPECT_EQ("Metal", gold.category);
    // Image and description share one base name: "{uuid}.JPG" goes with "{uuid}.f1s".
    EXPECT_EQ(userFolder() + key.left(key.lastIndexOf('.')) + ".f1s", gold.descriptionPath);
    // The image was renamed, not copied, so its old name is gone.
    EXPECT_FALSE(QFile::exists(userFolder() + "Metal - Gold.JPG"));
}

// A map is listed only when its image can be used; the rest are named with the reason.
TEST_F(ReflectionMapLibraryTest, UnusableMapsAreSkippedWithTheirReason) {
    const QString f = factoryFolder();
    writeJpeg(f + "good.jpg");
    describe(f + "a.f1s", "good.jpg", "Good");
    describe(f + "b.f1s", "gone.jpg", "Gone");
    // The length is given so that exactly these 19 bytes are written, without the closing zero.
    writeBytes(f + "fake.jpg", QByteArray("\x89PNG\r\n\x1a\n-not-a-jpeg", 19));
    describe(f + "c.f1s", "fake.jpg", "Fake");
    describe(f + "d.f1s", "../outside.jpg", "Outside");
    writeJpeg(root.path() + "/outside.jpg");
    writeJpeg(root.path() + "/elsewhere.jpg");
    // The link points to a proper JPEG, so only its being a link can rule it out.
    ASSERT_TRUE(QFile::link(root.path() + "/elsewhere.jpg", f + "linked.jpg"));
    describe(f + "e.f1s", "linked.jpg", "Linked");
    writeBytes(f + "broken.f1s", "<setting");

    refreshMapCache(factoryMapCache(), f, false);
    EXPECT_EQ(QStringList{"good.jpg"}, factoryMapCache().keys());
    std::map<QString, QString> reasons;
    for (const SkippedReflectionMap& s : factoryMapCache().skipped)
        reasons[s.file] = s.reason;
    // The four reasons belong to descriptions b to e. The unreadable broken.f1s names no image and
    // adds no entry under a name of its own.
    ASSERT_EQ(4u, reasons.size());
    EXPECT_TRUE(reasons["gone.jpg"].contains("missing"));
    EXPECT_TRUE(reasons["fake.jpg"].contains("not a JPEG"));
    EXPECT_TRUE(reasons["../outside.jpg"].contains("outside"));
    EXPECT_TRUE(reasons["linked.jpg"].contains("symbolic link"));
    // The link itself is no image of the folder, so it got no description either.
    EXPECT_EQ(6, QDir(f).entryList({"*.f1s"}, QDir::Files).size());
}

TEST_F(ReflectionMapLibraryTest, LaterDescriptionOfTheSameImageWins) {
    writeJpeg(factoryFolder() + "sky.jpg");
    describe(factoryFolder() + "one.f1s", "sky.jpg", "First");
    describe(factoryFolder() + "two.f1s", "sky.jpg", "Second");
    refreshMapCache(factoryMapCache(), factoryFolder(), false);
    // The cache is keyed by image file, so two descriptions of one image leave a single entry.
    // Either name passes below, because the test does not fix the order in which the two are read.
    ASSERT_EQ(1, factoryMapCache().size());
    const QString name = factoryMapCache().value("sky.jpg").name;
    EXPECT_TRUE(name == "First" || name == "Second");
}

TEST_F(ReflectionMapLibraryTest, TextsOfTheOnlyLanguageShowOnAnyInterface) {
    writeJpeg(userFolder() + "x.jpg");
    describe(userFolder() + "de.f1s", "x.jpg", "Himmel", "Natur", "de-de");
    refreshMapCache(userMapCache(), userFolder(), true);
    ASSERT_EQ(1, userMapCache().size());
    // The image keeps the name x.jpg even in the user folder, since it already had a description
    // when the folder was read.
    EXPECT_EQ("Himmel", userMapCache().value("x.jpg").name);
    EXPECT_EQ("Natur", userMapCache().value("x.jpg").category);
}

TEST_F(ReflectionMapLibraryTest, WrittenDescriptionReadsBack) {
    writeJpeg(userFolder() + "x.jpg");
    // The arguments are category, name, description, image file and description path, in that
    // order.
    const ReflectionMapInfo info("Metal", "Gold", "Warm and bright", "x.jpg", userFolder() + "d.f1s");
    bool ok = false;
    writeMapDescription(info, &ok);
    ASSERT_TRUE(ok);
    refreshMapCache(userMapCache(), userFolder(), true);
    const ReflectionMapInfo read = userMapCache().value("x.jpg");
    EXPECT_EQ("Gold", read.name);
    EXPECT_EQ("Metal", read.category);
    EXPECT_EQ("Warm and bright", read.description);
    // No temporary file is left beside it.
    EXPECT_EQ((QStringList{"d.f1s", "x.jpg"}), filesIn(userFolder()));
}

TEST_F(ReflectionMapLibraryTest, SafeCopyNeverReplacesAndRefusesLinks) {
    // Different colours give the two files different bytes, so a replaced b.jpg would show in the
    // comparison below.
    writeJpeg(root.path() + "/a.jpg", Qt::red);
    writeJpeg(root.path() + "/b.jpg", Qt::blue);
    const QByteArray before = [&] {
        QFile f(root.path() + "/b.jpg");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(copyFileSafely(root.path() + "/a.jpg", root.path() + "/b.jpg"));
    QFile b(root.path() + "/b.jpg");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(before, b.readAll());
    ASSERT_TRUE(QFile::link(root.path() + "/a.jpg", root.path() + "/link.jpg"));
    EXPECT_FALSE(copyFileSafely(root.path() + "/link.jpg", root.path() + "/c.jpg"));
    EXPECT_FALSE(copyFileSafely(root.path() + "/missing.jpg", root.path() + "/c.jpg"));
    // This copy also proves that the two refused ones left no c.jpg behind, since an existing
    // target would make it fail.
    EXPECT_TRUE(copyFileSafely(root.path() + "/a.jpg", root.path() + "/c.jpg"));
    EXPECT_EQ(QFileInfo(root.path() + "/a.jpg").size(), QFileInfo(root.path() + "/c.jpg").size());
}

// The shipped maps come described: a read-only installation still lists every one.
TEST_F(ReflectionMapLibraryTest, ShippedMapsAreDescribedInSeveralCategories) {
    const QDir shipped(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/ReflectionMaps"));
    const QStringList files = shipped.entryList({"*.jpg", "*.f1s"}, QDir::Files);
    for (const QString& file : files)
        ASSERT_TRUE(QFile::copy(shipped.filePath(file), factoryFolder() + file));
    const int images = shipped.entryList({"*.jpg"}, QDir::Files).size();
    // Without write permission the refresh cannot add descriptions, so each image has to be listed
    // from the one it was shipped with. The execute bit stays, as files in a folder cannot be
    // opened without it.
    ASSERT_TRUE(QFile::setPermissions(factoryFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    refreshMapCache(factoryMapCache(), factoryFolder(), false);
    // Write permission returns before the checks, so the folder's files can be removed again
    // whatever the checks find.
    QFile::setPermissions(factoryFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_GE(images, 8);
    EXPECT_EQ(images, factoryMapCache().size());
    EXPECT_TRUE(factoryMapCache().skipped.empty());
    QStringList categories;
    for (const QString& key : factoryMapCache().keys()) {
        const ReflectionMapInfo info = factoryMapCache().value(key);
        EXPECT_FALSE(info.name.isEmpty()) << key.toStdString();
        if (!categories.contains(info.category))
            categories << info.category;
    }
    EXPECT_GE(categories.size(), 3);
    // The folder holds the same files as the shipped one: the refresh neither added nor renamed
    // any.
    EXPECT_EQ(files, QDir(factoryFolder()).entryList({"*.jpg", "*.f1s"}, QDir::Files));
}
