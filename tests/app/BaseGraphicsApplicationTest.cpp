/*
 * Checks folder creation, language name normalisation and the search paths for the product's data.
 * Files and folders are made in temporary folders, while the search paths and the environment
 * variable belong to the whole process.
 */
#include "app/ApplicationResources.h"
#include "app/BaseGraphicsApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lustrane;

TEST(BaseGraphicsApplicationTest, MakesFoldersAndNormalisesLanguageNames) {
    QTemporaryDir dir;
    EXPECT_TRUE(BaseGraphicsApplication::makePath(dir.filePath("a/b/c")));
    EXPECT_TRUE(QDir(dir.filePath("a/b/c")).exists());
    EXPECT_TRUE(BaseGraphicsApplication::makePathIn(QDir(dir.path()), "x/y"));
    EXPECT_TRUE(QDir(dir.filePath("x/y")).exists());
    // A plain file in the way has to make both variants fail, with the full path and with the path
    // relative to a folder.
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(BaseGraphicsApplication::makePath(dir.filePath("file/sub")));
    EXPECT_FALSE(BaseGraphicsApplication::makePathIn(QDir(dir.path()), "file/sub"));
    EXPECT_FALSE(BaseGraphicsApplication::makePath(QString()));
    EXPECT_EQ(BaseGraphicsApplication::normalizedLanguageName("de_DE"), "de-de");
    EXPECT_EQ(BaseGraphicsApplication::normalizedLanguageName("en-US"), "en-us");
}

TEST(BaseGraphicsApplicationTest, SearchPathsPointAtTheProductFolders) {
    QTemporaryDir dir;
    // Set before installSearchPaths, which builds the "AppData" path from it.
    qputenv("LUSTRANE_APPDATA", dir.filePath("common").toUtf8());
    ApplicationResources::installSearchPaths();
    EXPECT_EQ(QDir::searchPaths("AppData"), QStringList{dir.filePath("common") + "/Vantroke/Lustrane 7"});
    // Without this check an empty list would skip the loop and the test would pass having compared
    // nothing.
    ASSERT_FALSE(QDir::searchPaths("UserData").isEmpty());
    for (const QString& folder : QDir::searchPaths("UserData"))
        EXPECT_TRUE(folder.endsWith("/Vantroke/Lustrane 7")) << folder.toStdString();
    qunsetenv("LUSTRANE_APPDATA");
}
