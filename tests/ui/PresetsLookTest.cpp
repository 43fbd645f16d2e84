// Pictures of the presets trees and of the navigator previewing every shipped
// preset, for a person to look at: written only when LUSTRANE_PRESETS_SHOTS
// names a folder.
#include "UiTestSupport.h"

#include "presets/PresetWriter.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "tests/filter/TestSupport.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/ThumbnailWidget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace lustrane;
using namespace lustrane::test;

// Builds a settings folder of its own in a temporary place, fills the two trees from it, and then
// has one navigator preview each preset in turn. The results are a grab of each tree and one sheet
// with all previews.
TEST(PresetsLookTest, WritesGrabsOfTheTreesAndPreviews) {
    const QString shots = qEnvironmentVariable("LUSTRANE_PRESETS_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "set LUSTRANE_PRESETS_SHOTS to a folder to write the pictures";
    QDir().mkpath(shots);
    ensureUiApplication();
    QTemporaryDir dir;
    ScopedEnvironment scope;
    // The folders are redirected before the host is created, so that the paths asked of its filter
    // below lie in the temporary directory.
    scope.environment.common = dir.path() + "/common";
    scope.environment.user = scope.environment.roaming = dir.path() + "/user";
    const QString factory = dir.path() + "/common/Vantroke/Lustrane 7/Lustrane";
    QDir().mkpath(factory);
    const QDir resources(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets"));
    const QStringList files = resources.entryList({"*.f1s"}, QDir::Files);
    for (const QString& file : files)
        QFile::copy(resources.filePath(file), factory + "/" + file);
    // Chrome and its kin read the factory reflection maps beside the presets folder.
    const QString maps = dir.path() + "/common/Vantroke/Lustrane 7/ReflectionMaps";
    QDir().mkpath(maps);
    const QDir mapResources(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/ReflectionMaps"));
    for (const QString& file : mapResources.entryList(QDir::Files))
        QFile::copy(mapResources.filePath(file), maps + "/" + file);
    PreviewHost host;
    ASSERT_TRUE(host.general);
    ReflectionMapServices services;
    // The folder is fetched once, here, and kept by value, so the service does not go back to the
    // filter when a reflection map is needed.
    services.factorySettingsFolder = [folder = host.general->factorySettingsFolder()] { return folder; };
    services.userSettingsFolder = [folder = host.general->userSettingsFolder()] { return folder; };
    setReflectionMapServices(services);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));

    SettingsTreeWidget factoryTree(SettingsTreeWidget::FactoryPresets, false, host.general);
    SettingsTreeWidget userTree(SettingsTreeWidget::UserPresets, false, host.general);
    for (SettingsTreeWidget* tree : {&factoryTree, &userTree}) {
        // The spy is connected before loading starts, so that the signal cannot be missed.
        QSignalSpy filled(tree, &SettingsTreeWidget::filled);
        tree->LoadSettingsFolder("Lustrane");
        ASSERT_TRUE(filled.wait(10000));
        tree->resize(260, 420);
    }
    // Only every third category is opened (0, 3, 6 and so on), so that open and closed branches
    // both appear in the grab.
    for (int i = 0; i < factoryTree.topLevelItem(0)->childCount(); i += 3)
        factoryTree.topLevelItem(0)->child(i)->setExpanded(true);
    factoryTree.grab().save(shots + "/factory-tree.png");

    // The name and category are set by hand because they decide where the saved preset appears in
    // the user tree.
    host.general->currentParameters().insert(keys::SettingName, QString("Old Red Brick"));
    host.general->currentParameters().insert(keys::SettingCategory, QString("Brick Wall"));
    userTree.SaveCurrentSetting(true);
    // Saving makes the tree fill again; its items may be touched only once that has finished.
    ASSERT_TRUE(waitFor([&] { return !userTree.isFilling(); }));
    userTree.topLevelItem(0)->setExpanded(true);
    userTree.grab().save(shots + "/user-tree.png");

    ThumbnailWidget navigator(host.adapter.get(), host.general, 260);
    navigator.NewImage();
    const int columns = 6;
    // Rounds up, so that a last row that is not full still gets its space: 13 files in 6 columns
    // give (13 + 5) / 6 = 3 rows.
    const int rows = (files.size() + columns - 1) / columns;
    QImage sheet(columns * 262, rows * 280, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int n = 0;
    for (const QString& file : files) {
        const QString path = factory + "/" + file;
        navigator.ShowThisSetting(path);
        // A failed preset ends the wait too and takes its cell in the sheet.
        ASSERT_TRUE(
            waitFor([&] { return navigator.hasPreview(path) || !navigator.previewFailure(path).isEmpty(); }));
        // A cell is 262 by 280 pixels: the 260 pixel navigator, a gap of two and a caption 20
        // high. Preset 7 lands at x = 262, y = 280.
        const int x = (n % columns) * 262, y = (n / columns) * 280;
        painter.drawImage(x, y, navigator.grab().toImage());
        painter.setPen(Qt::black);
        // Dropping four characters removes the ".f1s" ending.
        painter.drawText(QRect(x, y + 260, 262, 20), Qt::AlignCenter, file.chopped(4));
        ++n;
    }
    // Painting must end before the image is saved.
    painter.end();
    sheet.save(shots + "/navigator-previews.png");
    // The services are global, so the default ones are put back; the paths set above go away with
    // the temporary directory.
    setReflectionMapServices(ReflectionMapServices());
}
