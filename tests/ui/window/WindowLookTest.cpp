#include "WindowTestSupport.h"

#include "effects/marble/MarbleFilter.h"
#include "effects/rust/RustFilter.h"
#include "effects/smoke/SmokeFilter.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "effects/squint/SquintFilter.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "effects/waterdrops/WaterDropsFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/ScaledValue.h"

#include "ui/controls/ChoiceControls.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/panels/SubFilterUI.h"
#include "ui/preview/MultipleThumbnailsWidget.h"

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

TEST_F(WindowLook, MarbleToWoodPages) {
    open({copySample("landscape.jpg")}, "Marble");
    window->move(10, 10);
    window->resize(1250, 900);
    const std::pair<std::int32_t, const char*> effects[] = {{MarbleFilter::kCode, "marble"},
                                                            {RustFilter::kCode, "rust"},
                                                            {SmokeFilter::kCode, "smoke"},
                                                            {SnowDriftFilter::kCode, "snow-drift"},
                                                            {SquintFilter::kCode, "squint"},
                                                            {StoneWallFilter::kCode, "stone-wall"},
                                                            {WaterDropsFilter::kCode, "water-drops"},
                                                            {WoodFilter::kCode, "wood"}};
    for (const auto& effect : effects) {
        window->OnUIParameterChanged(keys::FilterMode, effect.first);
        ButtonTabWidget* pages = window->effectPanels().at(effect.first)->container->tabs();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            settle();
            shoot(QStringLiteral("%1-page-%2").arg(effect.second).arg(i + 1));
        }
    }
    // Each panel's greyed-out state on its first page.
    const struct {
        std::int32_t effect;
        std::int32_t key;
        QVariant value;
        const char* name;
    } greyed[] = {
        {MarbleFilter::kCode, MarbleFilter::kStyle, MarbleFilter::kLayered, "marble-layered"},
        {RustFilter::kCode, RustFilter::kSeamless, true, "rust-seamless"},
        {SnowDriftFilter::kCode, SnowDriftFilter::kDriftHeight,
         ScaledValue(codes::AdaptiveScaling, 0).toString(), "snow-drift-flat"},
        {WoodFilter::kCode, WoodFilter::kSeamless, true, "wood-seamless"},
    };
    for (const auto& g : greyed) {
        window->OnUIParameterChanged(keys::FilterMode, g.effect);
        window->effectPanels().at(g.effect)->container->tabs()->setCurrentIndex(0);
        window->OnUIParameterChanged(g.key, g.value);
        if (g.effect == SnowDriftFilter::kCode)
            window->OnUIParameterChanged(SnowDriftFilter::kDustBright, 0);
        window->CopyCurrentParametersToControls(); // the reporting control is not told back
        settle();
        shoot(g.name);
    }
}
