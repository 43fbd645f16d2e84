/*
 * Writes small presets into temporary factory and user folders and checks which one
 * applySettingByName loads for a given name. The presets are all for the brick wall effect and
 * differ in their random seed, so the seed found in the service's current parameters tells which
 * file was taken. Names that match nothing must return false and leave those parameters alone.
 */
#include "app/SettingLookup.h"
#include "PresetTestFolders.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace lustrane;

namespace {

// Returns void because the ASSERT macros need that; a failed one leaves this helper but not the
// test that called it.
void lookupWritePreset(const QString& folder, const QString& file, const QString& category,
                       const QString& name, int seed) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + "/" + file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><setting vtxml_version=\"1\">"
                    "<lang locale=\"en_US\" name=\"%1\" category=\"%2\" desc=\"\"/>"
                    "<param keyid=\"%3\">%4</param><param keyid=\"%5\">%6</param></setting>")
                .arg(name, category)
                .arg(static_cast<quint32>(keys::FilterMode))
                .arg(static_cast<quint32>(codes::BrickWall))
                .arg(static_cast<quint32>(keys::RandomSeed))
                .arg(seed)
                .toUtf8());
}

} // namespace

// "-s:" names: user presets before factory presets, "Category, Name" or a
// bare name, else an effect's name.
TEST(SettingLookupTest, FindsPresetsThenEffectsByName) {
    const test::PresetTestFolders folders("setting-lookup-tests");
    const QString factory = folders.factoryFolder();
    const QString user = folders.userFolder();
    lookupWritePreset(factory, "Metal__Gold.f1s", "Metal", "Gold", 1);
    // The same file name, category and name as the factory preset above, so seed 2 rather than 1
    // shows that the user's folder wins.
    lookupWritePreset(user, "Metal__Gold.f1s", "Metal", "Gold", 2);
    lookupWritePreset(factory, "Stone__Granite.f1s", "Stone", "Granite", 3);
    lookupWritePreset(factory, "Plain.f1s", "", "Plain", 4);
    // The comma belongs to the name here and the category is empty, so a lookup that merely splits
    // at the comma would miss it.
    lookupWritePreset(user, "A, B.f1s", "", "A, B", 5);

    IGeneralFilter* service = createGeneralFilter(nullptr, 0);
    ASSERT_TRUE(service);
    auto& general = *dynamic_cast<GeneralFilter*>(service);
    const struct {
        const char* name;
        int seed;
    } presets[] = {{"Metal, Gold", 2}, {" Stone ,Granite ", 3}, {"Plain", 4}, {"A, B", 5}};
    for (const auto& p : presets) {
        ASSERT_TRUE(applySettingByName(general, p.name)) << p.name;
        EXPECT_EQ(general.currentParameters().value(keys::RandomSeed).toInt(), p.seed) << p.name;
    }

    // The presets above have set the brick wall already; clearing the mode makes sure that the
    // next check sees what the lookup by effect name does.
    general.currentParameters().insert(keys::FilterMode, 0);
    ASSERT_TRUE(applySettingByName(general, "brick wall"));
    EXPECT_EQ(general.currentParameters().value(keys::FilterMode).toInt(), codes::BrickWall);

    const ParameterMap before = general.currentParameters();
    for (const char* missing : {"Metal, Silver", "No Such Thing", "", "  "})
        EXPECT_FALSE(applySettingByName(general, missing)) << missing;
    // Compares the whole map, so a failed lookup that had changed even one value would show.
    EXPECT_EQ(general.currentParameters(), before);
    destroyGeneralFilter(service);
}
