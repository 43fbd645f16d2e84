#include "WindowTestSupport.h"

#include "effects/chrome/ChromeFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/glass/GlassFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/SubFilterUI.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/reflectionmaps/ReflectionMapControl.h"
#include "ui/reflectionmaps/ReflectionMapLibrary.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Pictures of the window for a person to look at; only with a folder to write them to
// (the xvfb-labelled test gives one).
class WindowLook : public WindowFixture {
protected:
    void SetUp() override {
        m_out = qEnvironmentVariable("LUSTRANE_LOOK_DIR");
        if (m_out.isEmpty())
            GTEST_SKIP() << "set LUSTRANE_LOOK_DIR to write the pictures";
        QDir().mkpath(m_out);
        WindowFixture::SetUp();
    }
    void shoot(const QString& name) {
        QCoreApplication::processEvents();
        QTest::qWait(200);
        // The whole screen where there is one, so popups show too.
        QPixmap picture = QGuiApplication::platformName() == "offscreen"
                              ? window->grab()
                              : QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_TRUE(picture.save(m_out + "/" + name + ".png")) << name.toStdString();
    }
    void settle() {
        waitFor([&] { return window->isPreviewDone(); }, 20000);
    }
    QString m_out;
};

} // namespace

TEST_F(WindowLook, PlaceholderSplitSwitcherAndBatch) {
    open({copySample("landscape.jpg"), copySample("star.tif")}, "Chrome");
    window->move(10, 10);
    window->resize(1250, 900);
    settle();
    shoot("batch-of-two-placeholder");

    window->splitModeBox()->setCurrentIndex(2);
    settle();
    shoot("split-view");
    window->splitModeBox()->setCurrentIndex(0);

    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubL"));
    settle();
    shoot("backlight-notice");

    QMetaObject::invokeMethod(window->effectSwitch(), "OnChangeFilterModeClicked");
    QTest::qWait(400);
    shoot("switcher-popup");
    if (window->effectSwitch()->popup())
        window->effectSwitch()->popup()->hide();

    window->batchStrip()->GotoIndex(1, QItemSelectionModel::ClearAndSelect, true, false, false);
    settle();
    shoot("batch-second-image");
}

TEST_F(WindowLook, AnimalFurAndBrickWallPages) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    window->move(10, 10);
    window->resize(1250, 900);
    for (const auto& effect : {std::make_pair(fourCC("lufU"), QString("animal-fur")),
                               std::make_pair(fourCC("lubW"), QString("brick-wall"))}) {
        window->OnUIParameterChanged(keys::FilterMode, effect.first);
        QTabWidget* tabs = window->parameterPane()->tabs();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            settle();
            shoot(effect.second + "-page-" + QString::number(page + 1));
        }
    }
    // The pattern controls greyed out for the picture's own colours.
    window->OnUIParameterChanged(keys::FilterMode, fourCC("lufU"));
    window->parameterPane()->tabs()->setCurrentIndex(0);
    for (auto* list : window->parameterPane()->findChildren<ListBoxControl*>())
        list->comboBox()->setCurrentIndex(0);
    settle();
    shoot("animal-fur-original-image");
}

TEST_F(WindowLook, BacklightAndBevelPages) {
    open({copySample("landscape.jpg")}, "Backlight");
    window->move(10, 10);
    window->resize(1250, 900);
    for (const auto& effect :
         {std::make_pair(fourCC("lubL"), "backlight"), std::make_pair(fourCC("lubV"), "bevel")}) {
        window->OnUIParameterChanged(keys::FilterMode, effect.first);
        ButtonTabWidget* pages = window->effectPanels().at(effect.first)->container->tabs();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            settle();
            shoot(QStringLiteral("%1-page-%2").arg(effect.second).arg(i + 1));
        }
    }
}

TEST_F(WindowLook, ReflectionMapPanelsAndTrees) {
    // The shipped maps where the effects read them, and one imported map of the user's.
    const QString factory = folder() + "/common/Vantroke/Lustrane 7";
    const QString user = folder() + "/user/Vantroke/Lustrane 7";
    QDir().mkpath(factory + "/ReflectionMaps");
    QDir().mkpath(user + "/ReflectionMaps");
    const QDir maps(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/ReflectionMaps"));
    for (const QString& file : maps.entryList({"*.jpg", "*.f1s"}, QDir::Files))
        QFile::copy(maps.filePath(file), factory + "/ReflectionMaps/" + file);
    QFile::copy(maps.filePath("Nature - Beach.jpg"), user + "/ReflectionMaps/Holiday - Our Beach.jpg");
    ReflectionMapServices services;
    services.factorySettingsFolder = [factory] { return factory; };
    services.userSettingsFolder = [user] { return user; };
    setReflectionMapServices(services);
    factoryMapCache().clear();
    userMapCache().clear();

    open({copySample("landscape.jpg")}, "Chrome");
    window->move(10, 10);
    window->resize(1250, 900);
    const std::pair<std::int32_t, const char*> effects[] = {{ChromeFilter::kCode, "chrome"},
                                                            {DiamondPlateFilter::kCode, "diamond-plate"},
                                                            {GlassFilter::kCode, "glass"},
                                                            {RipplesFilter::kCode, "ripples"}};
    for (const auto& effect : effects) {
        window->OnUIParameterChanged(keys::FilterMode, effect.first);
        ButtonTabWidget* pages = window->effectPanels().at(effect.first)->container->tabs();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            settle();
            shoot(QStringLiteral("%1-page-%2").arg(effect.second).arg(i + 1));
        }
    }
    // The Diamond Plate control alone, on both tabs, with its categories open.
    window->OnUIParameterChanged(keys::FilterMode, DiamondPlateFilter::kCode);
    ReflectionMapControl* control = nullptr;
    for (auto* c : window->effectPanels()
                       .at(DiamondPlateFilter::kCode)
                       ->container->findChildren<ReflectionMapControl*>())
        control = c;
    ASSERT_TRUE(control);
    control->factoryTree()->expandAll();
    control->userTree()->expandAll();
    control->tabs()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->grab().save(m_out + "/reflection-map-control-factory.png"));
    control->tabs()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->grab().save(m_out + "/reflection-map-control-imported.png"));
    // A map that is gone: the notice names it.
    ReflectionMapValue gone(
        general->currentParameters().value(DiamondPlateFilter::kReflectionMap).toString());
    gone.mode = ReflectionMapValue::kModeFromFile;
    gone.factory = false;
    gone.fileName = "{deleted}.jpg";
    control->SetValueWithKey(DiamondPlateFilter::kReflectionMap, formatReflectionMapValue(gone));
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->grab().save(m_out + "/reflection-map-control-missing.png"));
    setReflectionMapServices(ReflectionMapServices());
    factoryMapCache().clear();
    userMapCache().clear();
}
