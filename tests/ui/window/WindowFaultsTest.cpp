#include "WindowTestSupport.h"

#include "app/FileNameCodec.h"
#include "presets/PresetReader.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextCodec>
#include <QTreeWidgetItemIterator>

using namespace lustrane;
using namespace lustrane::test;

namespace {

std::int32_t effectNamed(const char* name) {
    for (const EffectIdentity& e : registeredEffects())
        if (QLatin1String(e.displayName) == QLatin1String(name))
            return e.code;
    return 0;
}

class WindowFaults : public WindowFixture {
protected:
    RadioGroupControl* scalingRadio() {
        for (auto* radio : window->parameterPane()->findChildren<RadioGroupControl*>())
            if (radio->GetKeys() == QVector<int>{keys::ScalingMode})
                return radio;
        return nullptr;
    }
    void chooseScaling(int mode) {
        RadioGroupControl* radio = scalingRadio();
        ASSERT_TRUE(radio && radio->button(mode));
        radio->button(mode)->click();
    }
    void loadFactoryPreset(const QString& file) {
        ParameterMap map = newParameterMap();
        bool changed = false;
        ASSERT_TRUE(
            readPresetFile(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets/") + file, map, changed));
        ASSERT_EQ(general->loadSetting(map), 0);
        window->AddStepToUndoStack();
    }
    // The radio, every size slider of the page and the setting the render gets name one unit.
    void expectOneUnit(const char* when) {
        SCOPED_TRACE(when);
        const ParameterMap& map = general->currentParameters();
        const int mode = map.value(keys::ScalingMode).toInt();
        RadioGroupControl* radio = scalingRadio();
        ASSERT_TRUE(radio && radio->button(mode));
        EXPECT_TRUE(radio->button(mode)->isChecked());
        const auto sliders = window->parameterPane()->findChildren<MultiModeSliderControl*>();
        ASSERT_FALSE(sliders.isEmpty());
        for (MultiModeSliderControl* slider : sliders) {
            const int key = slider->GetKeys().first();
            EXPECT_EQ(slider->scaledValue().mode, mode) << parameterDisplayName(key).toStdString();
            if (map.contains(key)) {
                EXPECT_EQ(parseScaledValue(map.value(key).toString()).mode, mode)
                    << parameterDisplayName(key).toStdString();
            }
        }
    }
};

} // namespace

// Brick Wall in Fixed, a Stone Wall preset in Adaptive, then Swirl: what the radio shows is
// the unit of the sliders and of the setting, also after a restart and after F5.
TEST_F(WindowFaults, TheScalingRadioTheSlidersAndTheSettingAgree) {
    const QString file = copySample("landscape.jpg");
    open({file}, "Brick Wall");
    chooseScaling(codes::FixedScaling);
    expectOneUnit("Brick Wall in Fixed");
    loadFactoryPreset("Stone Wall__Field Stone.f1s");
    expectOneUnit("the Stone Wall preset");
    window->OnUIParameterChanged(keys::FilterMode, effectNamed("Swirl"));
    expectOneUnit("Swirl after the preset");
    closeWith(true);
    open({file});
    ASSERT_EQ(effect(), effectNamed("Swirl"));
    expectOneUnit("Swirl after a restart");

    window->OnUIParameterChanged(keys::FilterMode, effectNamed("Wood"));
    chooseScaling(codes::FixedScaling);
    expectOneUnit("Wood in Fixed");
    QApplication::setActiveWindow(window.get());
    window->previewView()->setFocus();
    QTest::keyClick(window->previewView(), Qt::Key_F5);
    expectOneUnit("Wood after F5");
    window->Undo();
    expectOneUnit("Wood after undoing F5");
}

// Ctrl+C takes the setting wherever the focus is outside a text field; in a number field the
// key is the field's own.
TEST_F(WindowFaults, CtrlCCopiesTheSettingOutsideTextFields) {
    open({copySample("landscape.jpg"), copySample("landscape.jpg", "second.jpg")}, "Brick Wall");
    const QList<int> ids = adapter->imageIDs();
    QApplication::setActiveWindow(window.get());
    SliderEditBox* field = window->parameterPane()->findChild<SliderEditBox*>();
    ASSERT_TRUE(field);
    QWidget* slider = field->parentWidget();
    const struct {
        QWidget* focus;
        std::int32_t shown;
    } cases[] = {{slider, codes::BrickWall}, {field, effectNamed("Marble")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus->metaObject()->className());
        window->OnUIParameterChanged(keys::FilterMode, c.shown);
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_C, Qt::ControlModifier);
        // Only the first image, now Wood; then what was copied onto both: Brick Wall, which
        // Ctrl+C in the number field has not replaced.
        window->batchStrip()->SelectCurrentOnly();
        window->OnUIParameterChanged(keys::FilterMode, effectNamed("Wood"));
        window->batchStrip()->SetAllSelected(true);
        window->batchStrip()->setFocus();
        QTest::keyClick(window->batchStrip(), Qt::Key_V, Qt::ControlModifier);
        for (int id : ids)
            EXPECT_EQ(adapter->imageSettings(id).value(keys::FilterMode).toInt(), codes::BrickWall) << id;
    }
}

// A stored window state that does not restore is left alone: the window opens with its default.
TEST_F(WindowFaults, AGarbageSplitterStateGivesTheDefaultStrip) {
    const QString file = copySample("landscape.jpg");
    QByteArray state;
    {
        QDataStream out(&state, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_0);
        out << qint32(0xff) << qint32(1) << QList<int>{-5000000, 2000000000} << true << qint32(2000000000)
            << true << qint32(Qt::Horizontal);
    }
    {
        QSettings settings;
        settings.setValue("FilterDialog/FilterAreaVsBatchSplitter", state);
    }
    open({file, copySample("landscape.jpg", "second.jpg")}, "Brick Wall");
    QSplitter* splitter = window->batchSplitter();
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_LT(splitter->handleWidth(), 50);
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_GT(sizes[0], sizes[1]) << "the preview keeps most of the height";
    EXPECT_GE(sizes[1], 0);
    EXPECT_LE(sizes[0] + sizes[1], window->height());
}

// The page comes back by its title and for its own effect only; the size the window was
// closed at comes back whatever the pane it was built with first.
TEST_F(WindowFaults, ThePageAndTheSizeComeBackAsTheyWereLeft) {
    const QString file = copySample("landscape.jpg");
    open({file}, "Brick Wall");
    // An effect whose pane has several pages, and one with another set of pages.
    std::int32_t tabbed = 0;
    std::int32_t other = 0;
    QStringList tabbedTitles;
    for (const EffectIdentity& e : registeredEffects()) {
        window->OnUIParameterChanged(keys::FilterMode, e.code);
        ControlLayoutWidget* pane = window->parameterPane();
        if (pane->mode() == 1 || !pane->tabs() || pane->tabs()->count() < 2)
            continue;
        QStringList titles;
        for (int i = 0; i < pane->tabs()->count(); ++i)
            titles << pane->tabs()->tabText(i);
        if (!tabbed) {
            tabbed = e.code;
            tabbedTitles = titles;
        } else if (titles != tabbedTitles && !other) {
            other = e.code;
        }
    }
    ASSERT_TRUE(tabbed && other);
    window->OnUIParameterChanged(keys::FilterMode, tabbed);
    window->parameterPane()->tabs()->setCurrentIndex(tabbedTitles.size() - 1);
    QCoreApplication::processEvents();
    window->layout()->activate();
    const QSize minimum = window->minimumSizeHint();
    const QSize small(minimum.width() + 3, minimum.height() + 5);
    window->resize(small);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->size(), small);
    closeWith(true);

    open({file});
    ASSERT_EQ(effect(), tabbed);
    EXPECT_EQ(window->parameterPane()->tabs()->tabText(window->parameterPane()->tabs()->currentIndex()),
              tabbedTitles.last());
    EXPECT_EQ(window->size(), small);
    closeWith(false);

    open({file}, QString::fromLatin1(registeredEffect(other)->displayName));
    EXPECT_EQ(window->parameterPane()->tabs()->currentIndex(), 0) << "another effect opens on its first page";
}

// A file handed to the open window (a second launch) becomes the current image, so the
// strip's current cell is the image in the preview: Ctrl+D selects it outside a text field,
// and the next change is its own alone.
TEST_F(WindowFaults, AFileHandedOverBecomesCurrentAndCtrlDSelectsIt) {
    const QString first = copySample("landscape.jpg");
    open({first}, "Wood");
    // A later hand-over, not part of the files the window opened with.
    QTest::qWait(3100);
    adapter->addFiles({copySample("landscape.jpg", "second.jpg")});
    QCoreApplication::processEvents();
    const QList<int> ids = adapter->imageIDs();
    ASSERT_EQ(ids.size(), 2);
    MultipleThumbnailsWidget* strip = window->batchStrip();
    EXPECT_EQ(adapter->currentImageIndex(), ids[1]);
    EXPECT_EQ(strip->fileIndexAt(strip->currentRow()), adapter->currentImageIndex());
    EXPECT_TRUE(window->windowTitle().contains("second.jpg")) << window->windowTitle().toStdString();

    QApplication::setActiveWindow(window.get());
    SliderEditBox* field = window->parameterPane()->findChild<SliderEditBox*>();
    ASSERT_TRUE(field);
    strip->SetAllSelected(true);
    // In a number field Ctrl+D is the field's; outside it selects the current image.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(strip->SelectedFileIndices().size(), 2);
    field->parentWidget()->setFocus();
    QTest::keyClick(field->parentWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(strip->SelectedFileIndices(), QList<int>{ids[1]});
    window->OnUIParameterChanged(keys::FilterMode, effectNamed("Marble"));
    window->OnOk();
    EXPECT_EQ(adapter->imageSettings(ids[0]).value(keys::FilterMode).toInt(), effectNamed("Wood"));
    EXPECT_EQ(adapter->imageSettings(ids[1]).value(keys::FilterMode).toInt(), effectNamed("Marble"));
}

// A name that is not UTF-8 shows one way in the title and under the preview.
TEST_F(WindowFaults, ANameThatIsNotUtf8ShowsOneWayInTheTitleAndUnderThePreview) {
    struct LocaleCodecBack {
        QTextCodec* codec = QTextCodec::codecForLocale();
        ~LocaleCodecBack() { QTextCodec::setCodecForLocale(codec); }
    } back;
    ASSERT_TRUE(installFileNameCodec());
    open({copySample("landscape.jpg", QFile::decodeName("lat\xE9in.jpg"))});
    const QString shown = QStringLiteral("lat\uFFFDin.jpg");
    EXPECT_TRUE(window->windowTitle().endsWith(" [" + shown + "]")) << window->windowTitle().toStdString();
    EXPECT_EQ(window->previewScene()->labelText(), shown)
        << window->previewScene()->labelText().toStdString();
    closeWith(false);
}

// Return on a presets tree item applies that preset, as a click does, and never reaches OK;
// Space shows the original there as elsewhere; Return on Cancel cancels.
TEST_F(WindowFaults, ReturnInThePresetsTreeAppliesThePresetAndSpaceShowsTheOriginal) {
    open({copySample("landscape.jpg")}, "Wood");
    QApplication::setActiveWindow(window.get());
    SettingsTreeWidget* tree = window->factoryTree();
    QList<QTreeWidgetItem*> presets;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() == 0 && !(*it)->data(0, SettingsTreeWidget::kPathRole).toString().isEmpty())
            presets << *it;
    ASSERT_GE(presets.size(), 3);
    const QString opening = general->currentParameters().value(keys::SettingName).toString();
    tree->setFocus(Qt::TabFocusReason);
    tree->setCurrentItem(presets[1], 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_FALSE(window->isClosing());
    EXPECT_EQ(general->currentParameters().value(keys::SettingName).toString(), presets[1]->text(0));
    tree->setCurrentItem(presets[2], 0, QItemSelectionModel::NoUpdate);
    QTest::keyPress(tree, Qt::Key_Space);
    EXPECT_TRUE(window->previewScene()->isShowOriginal());
    QTest::keyRelease(tree, Qt::Key_Space);
    EXPECT_FALSE(window->previewScene()->isShowOriginal());
    EXPECT_EQ(general->currentParameters().value(keys::SettingName).toString(), presets[1]->text(0));
    // Return in the search field goes on to the tree, not to OK.
    window->factorySearchField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->factorySearchField(), Qt::Key_Return);
    EXPECT_FALSE(window->isClosing());
    EXPECT_EQ(QApplication::focusWidget(), tree);
    // Undo works from a text field too, whose own undo would otherwise take the keys.
    window->factorySearchField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(window->factorySearchField(), "x");
    QTest::keyClick(window->factorySearchField(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(general->currentParameters().value(keys::SettingName).toString(), opening);
    window->cancelButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->cancelButton(), Qt::Key_Return);
    QTest::qWait(400);
    EXPECT_TRUE(window->isClosing());
    EXPECT_EQ(window->closedAsCancel(), 1);
}

// The window opens with the focus on OK. The tool bar's buttons, the split box, the help button,
// the effect switcher and its popup's lists take no focus; the Tab cycle goes down the left
// pane, the preview's row and the right pane down to OK and Cancel, and every stop shows the
// focus.
TEST_F(WindowFaults, TabStopsFollowTheScreenAndShowTheFocus) {
    open({copySample("landscape.jpg")}, "Wood");
    QApplication::setActiveWindow(window.get());
    window->activateWindow();
    EXPECT_EQ(window->focusWidget(), window->okButton());
    auto* effects = window->findChild<FilterSwitchControl*>();
    ASSERT_TRUE(effects);
    auto* popup = effects->findChild<FilterSwitchPopup*>();
    ASSERT_TRUE(popup);
    popup->showAt(QPoint(0, 0), QPoint(10, 10));
    popup->hide();
    QList<QWidget*> noFocus{static_cast<QWidget*>(window->handButton()), window->zoomButton(),
                            window->splitModeBox(), effects};
    if (window->inPreviewButton())
        noFocus << window->inPreviewButton();
    noFocus << window->findChild<QWidget*>(QStringLiteral("toolbarHelpButton"));
    for (QListWidget* list : popup->findChildren<QListWidget*>())
        noFocus << list;
    ASSERT_EQ(noFocus.size(), 8);
    for (QWidget* w : noFocus) {
        ASSERT_TRUE(w);
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus)
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }

    window->previewView()->setFocus();
    QStringList stops;
    QList<QPointer<QWidget>> widgets;
    QList<QImage> focused;
    for (int i = 0; i < 80; ++i) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at);
        if (!widgets.isEmpty() && widgets.first() == at)
            break;
        widgets << at;
        stops << QString::fromLatin1(at->metaObject()->className()) + " " + at->objectName();
        focused << at->grab().toImage();
    }
    const QString all = stops.join(", ");
    for (QWidget* w : noFocus)
        EXPECT_FALSE(widgets.contains(w))
            << w->metaObject()->className() << " is a Tab stop: " << all.toStdString();
    // In the order of the screen: the left pane, the preview's row, the right pane, OK, Cancel.
    const QStringList order{"QTabBar qt_tabwidget_tabbar", "lustrane::SettingsTreeWidget factorySettingsTree",
                            "QComboBox zoomLevelCombo",    "lustrane::SliderEditBox ",
                            "QPushButton mainOKButton",    "QPushButton mainCancelButton"};
    int last = -1;
    for (const QString& stop : order) {
        const int at = stops.indexOf(stop, std::max(last, 0));
        EXPECT_GT(at, last) << stop.toStdString() << " is out of order: " << all.toStdString();
        last = std::max(last, at);
    }
    EXPECT_TRUE(stops.contains("QToolButton presetMenuButton")) << all.toStdString();
    // The number fields top to bottom.
    int fieldTop = -1;
    for (QWidget* w : widgets) {
        if (!qobject_cast<SliderEditBox*>(w))
            continue;
        const int top = w->mapTo(window.get(), QPoint(0, 0)).y();
        EXPECT_GE(top, fieldTop) << all.toStdString();
        fieldTop = top;
    }
    // The focus is on the first stop again: every other one shows how it looks without it.
    for (int i = 1; i < widgets.size(); ++i) {
        if (!widgets[i])
            continue;
        EXPECT_NE(widgets[i]->grab().toImage(), focused[i]) << stops[i].toStdString() << " shows no focus";
    }
}
