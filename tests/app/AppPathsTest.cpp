/*
 * Checks the product's names, its folders, the interface language and the filter environment that
 * answers from them. The fixture points settings and standard paths away from the user's own
 * before each test, so the tests can write preferences and make folders freely. The last test
 * needs no fixture, since it only compares key texts.
 */
#include "app/AppPaths.h"
#include "app/AppFilterEnvironment.h"
#include "app/BaseGraphicsApplication.h"
#include "app/PreferenceKeys.h"
#include "effects/EffectFilters.h"
#include "filter/FilterFactory.h"
#include "filter/LustraneFilter.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lustrane;

namespace {
// Each test gets a new temporary folder, which holds its settings file and is deleted with the
// fixture.
class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("LustraneTest");
        QCoreApplication::setApplicationName("app-tests");
        // Has to come before the first QSettings is made, since the path does not apply to objects
        // that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings().clear();
    }
    // The environment belongs to the whole process, so a value left set would reach the tests that
    // follow.
    void TearDown() override { unsetenv("LUSTRANE_APPDATA"); }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(AppPathsTest, Names) {
    EXPECT_EQ(AppPaths::productName(), "Lustrane");
    EXPECT_EQ(AppPaths::productNameTranslated(), "Lustrane");
    EXPECT_EQ(AppPaths::applicationTitle(), "Lustrane 7");
    EXPECT_EQ(AppPaths::factoryDefaultName(), "Factory Default");
    EXPECT_EQ(AppPaths::formerCompanyName(), "Vantroke");
    EXPECT_EQ(BaseGraphicsApplication::productNameTranslated(3), "Lustrane");
}

TEST_F(AppPathsTest, CommonAppDataFromTheEnvironmentElseTheInstallPrefix) {
    // The shell that starts the tests may have set the variable, which would hide the fallback.
    unsetenv("LUSTRANE_APPDATA");
    EXPECT_TRUE(AppPaths::commonAppDataPath().endsWith("/share"));
    setenv("LUSTRANE_APPDATA", qPrintable(m_dir.path()), 1);
    EXPECT_EQ(AppPaths::commonAppDataPath(), m_dir.path());
}

TEST_F(AppPathsTest, UserFolderDefaultsToTheRoamingFolder) {
    const QString roaming = AppPaths::roamingAppDataPath();
    EXPECT_FALSE(roaming.isEmpty());
    EXPECT_TRUE(QDir(roaming).exists());
    // SetUp cleared the settings, so no user folder is stored yet and the default has to answer.
    EXPECT_EQ(AppPaths::userFolder(), roaming);
    QSettings settings;
    // Only the root key counts; the one in "FilterDialog" is not the user folder.
    settings.setValue(prefs::FilterDialog + QLatin1String("/") + prefs::UserFolder, m_dir.path() + "/other");
    settings.sync();
    EXPECT_EQ(AppPaths::userFolder(), roaming);
    settings.setValue(prefs::UserFolder, m_dir.path() + "/mine");
    settings.sync();
    EXPECT_EQ(AppPaths::userFolder(), m_dir.path() + "/mine");
}

TEST_F(AppPathsTest, MakePathAndLanguage) {
    EXPECT_TRUE(AppPaths::makePath(m_dir.path() + "/a/b/c"));
    EXPECT_TRUE(QDir(m_dir.path() + "/a/b/c").exists());
    EXPECT_FALSE(AppPaths::makePath(""));
    // A plain file where a folder is needed makes the path impossible to create, whatever the
    // user's rights.
    QFile blocker(m_dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(AppPaths::makePath(m_dir.path() + "/file/sub"));

    const QString language = AppPaths::uiLanguage();
    EXPECT_FALSE(language.isEmpty());
    // Together these demand a form like "de-de", never "de_DE".
    EXPECT_EQ(language, language.toLower());
    EXPECT_FALSE(language.contains('_'));
}

TEST_F(AppPathsTest, EnvironmentAnswersForTheFilterModel) {
    AppFilterEnvironment::install();
    registerEffectFilters();
    // Set after install(), so this also shows that the environment looks the path up when asked
    // and keeps no early copy.
    setenv("LUSTRANE_APPDATA", qPrintable(m_dir.path()), 1);
    EXPECT_EQ(filterEnvironment().commonAppDataPath(), m_dir.path());
    EXPECT_EQ(filterEnvironment().userFolder(), AppPaths::userFolder());
    EXPECT_EQ(filterEnvironment().uiLanguage(), AppPaths::uiLanguage());
    auto umbrella = std::static_pointer_cast<LustraneFilter>(createFilter(0));
    ASSERT_TRUE(umbrella);
    // The count covers all registered effects and has to change whenever one is added or removed.
    EXPECT_EQ(umbrella->effects().size(), 33);
    // Takes the installed environment away again, because it is global and would outlive this
    // test.
    setFilterEnvironment(nullptr);
}

// Preferences are stored under these texts, so changing one would leave the values users have
// already saved unread.
TEST(PreferenceKeys, Texts) {
    EXPECT_EQ(QString(prefs::OutputOnNewLayer), "Output On New Layer");
    EXPECT_EQ(QString(prefs::FilterDialog), "FilterDialog");
    EXPECT_EQ(QString(prefs::ForceSRGBDefaultColorSpace), "Force sRGB Default Color Space");
    EXPECT_EQ(QString(prefs::PreviewCheckerboardColor2), "Preview Checkerboard Color 2");
}
