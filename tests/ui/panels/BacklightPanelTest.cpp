/*
 * Tests the Backlight page by driving a real window from the outside and checking what comes back.
 * Each test starts with openWith, which must come before any control is looked up. Input goes in
 * as parameter changes, preset clicks, undo and redo, or synthetic mouse and key events; results
 * are read from the controls and from the text in general->currentParameters(). The endpoint test
 * is one long sequence in which the effect, tool and undo steps left by one part are the starting
 * point of the next. The fixture's helpers look controls up by effect and parameter key.
 */
#include "tests/ui/panels/PanelTestSupport.h"

#include "ui/controls/ColorGradientControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/GradientStopItems.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/panels/shape/BacklightUI.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// The first two serve both as values of keys::FilterMode and as the result expected from effect();
// kBacklight also selects the page. The third is a parameter key on that page.
const std::int32_t kBacklight = fourCC("lubL");
const std::int32_t kBevelEffect = fourCC("lubV");
const std::int32_t kInPreview = fourCC("BLip");

// What the person sees and can grab of the endpoint, and the tool that is on.
struct Shown {
    // handleGrabbable needs the handle to be enabled and to accept hover events, so it can be
    // false while the handle is still visible.
    bool item, handle, handleGrabbable, inPreviewEnabled, inPreviewChecked, handChecked;
};

class BacklightPanel : public PanelFixture {
protected:
    ExtrudeInPreviewControl* inPreview() { return control<ExtrudeInPreviewControl>(kBacklight, kInPreview); }
    // The setting is compared as text, so a change in any part of it counts as an edit.
    QString blip() { return general->currentParameters().value(kInPreview).toString(); }
    // The path must equal the tree's own, for example a name ending in "Bevel__Soft Pillow.f1s"
    // for "Bevel" and "Soft Pillow". A missing item fails the test but returns only from this
    // helper, so the caller carries on; check effect() afterwards where the rest depends on the
    // preset.
    void clickPreset(const QString& category, const QString& name) {
        const QString path =
            folder() + "/common/Vantroke/Lustrane 7/Lustrane/" + category + "__" + name + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        emit window->factoryTree()->itemClicked(item, 0); // as a click on the preset
        QCoreApplication::processEvents();
    }
    // Presses on the endpoint, drags it and lets go, as the mouse does in the preview.
    void dragHandle(QPointF by) {
        // The drag starts from wherever the handle is now, so calls can follow one another without
        // resetting it.
        InPreviewGrabPoint* handle = inPreview()->grabPoint();
        const QPointF from = handle->point();
        const auto send = [&](QEvent::Type type, QPointF at) {
            QGraphicsSceneMouseEvent event(type);
            event.setScenePos(at);
            event.setPos(at);
            // Qt tells the button that caused an event from the buttons still down: a move has no
            // causing button but the left one held, and a release has the left one causing it and
            // none held.
            event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
            event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
            // The event goes straight to the handle, without the scene looking for what lies under
            // the point. A drag is therefore attempted even when the handle is hidden, which lets
            // the tests check that it then changes nothing.
            window->previewScene()->sendEvent(handle, &event);
        };
        send(QEvent::GraphicsSceneMousePress, from);
        send(QEvent::GraphicsSceneMouseMove, from + by);
        send(QEvent::GraphicsSceneMouseRelease, from + by);
    }
    Shown shown() {
        ExtrudeInPreviewControl* c = inPreview();
        InPreviewGrabPoint* h = c->grabPoint();
        // The control is a widget as well as a scene item, and both have isVisible(); the cast
        // asks about the item in the preview, not the widget on the page. The values must stay in
        // the order of Shown's fields.
        return {static_cast<QGraphicsItem*>(c)->isVisible(), h->isVisible(),
                h->isEnabled() && h->acceptHoverEvents(),    window->inPreviewButton()->isEnabled(),
                window->inPreviewButton()->isChecked(),      window->handButton()->isChecked()};
    }
};

// Item, handle and grabbing must agree. The button states are left to the callers, since the
// endpoint can also go away for reasons other than the effect, such as Space being held.
void expectShown(const Shown& s, bool on, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(s.item, on);
    EXPECT_EQ(s.handle, on);
    EXPECT_EQ(s.handleGrabbable, on);
}

} // namespace

TEST_F(BacklightPanel, PagesAndControlsMatchTheGoldenDump) {
    openWith("Backlight");
    EXPECT_TRUE(matchesGolden(pane(kBacklight), "backlight"));
    // The dump leaves out the tip of the choice.
    EXPECT_EQ(control<RadioGroupControl>(kBacklight, fourCC("BLmo"))->section()->toolTip(),
              "Choose how light is projected");
}

// The ranges the panel offers, each inside what the effect renders soundly.
TEST_F(BacklightPanel, RangesAreThePanelsAndInsideWhatRenders) {
    openWith("Backlight");
    struct Case {
        std::int32_t key;
        double fixedLow, fixedHigh;       // integer sliders: their only range
        double adaptiveLow, adaptiveHigh; // size sliders only
        bool size;
    };
    // For a size slider the first pair is in pixels and the second in percent: "BLds" runs from 2
    // to 50 pixels or from 3 to 100 percent. For the integer sliders the second pair is unused.
    const Case cases[] = {
        {fourCC("BLdc"), 0, 200, 0, 0, false},   {fourCC("BLri"), 2, 100, 0, 0, false},
        {fourCC("BLda"), 3, 100, 0, 0, false},   {fourCC("BLop"), 0, 100, 0, 0, false},
        {fourCC("BLbl"), 0, 10, 0, 100, true},   {fourCC("BLds"), 2, 50, 3, 100, true},
        {fourCC("BLip"), 0, 5000, 0, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(codeText(c.key).toStdString());
        const std::int32_t key = c.key;
        const ParameterLimits limits = parameterLimits(key);
        if (!c.size) {
            auto* slider = control<SliderControl>(kBacklight, key);
            ASSERT_TRUE(slider);
            EXPECT_TRUE(slider->settings().integer);
            EXPECT_EQ(slider->valueRange(), qMakePair(c.fixedLow, c.fixedHigh));
            continue;
        }
        // The distance slider is a part of the in-preview control, so it is reached through that
        // control; a lookup by this key gives the whole control.
        MultiModeSliderControl* slider = key == kInPreview ? inPreview()->distanceControl()
                                                           : control<MultiModeSliderControl>(kBacklight, key);
        ASSERT_TRUE(slider);
        const SliderSettings& fixed = slider->settingsByMode().at(codes::FixedScaling);
        const SliderSettings& adaptive = slider->settingsByMode().at(codes::AdaptiveScaling);
        EXPECT_EQ(qMakePair(fixed.minimum, fixed.maximum), qMakePair(c.fixedLow, c.fixedHigh));
        EXPECT_EQ(qMakePair(adaptive.minimum, adaptive.maximum), qMakePair(c.adaptiveLow, c.adaptiveHigh));
        // This asks for containment, not equality: the panel may offer less than the limits allow
        // but not more. For "BLip" the fixed limits must reach down to 0 and up to at least 5000.
        EXPECT_TRUE(limits.fixedValue.low <= c.fixedLow && c.fixedHigh <= limits.fixedValue.high);
        EXPECT_TRUE(limits.value.low <= c.adaptiveLow && c.adaptiveHigh <= limits.value.high);
    }
}

TEST_F(BacklightPanel, SizeSlidersFollowTheScalingMode) {
    openWith("Backlight");
    struct Case {
        std::int32_t mode;
        std::int32_t key;
        const char* label;
        double low, high, step;
    };
    const Case cases[] = {
        {codes::FixedScaling, fourCC("BLbl"), "Blur (pixels)", 0, 10, 0.5},
        {codes::FixedScaling, fourCC("BLds"), "Streak Size (pixels)", 2, 50, 1},
        {codes::FixedScaling, fourCC("BLip"), "Backlight Distance (pixels)", 0, 5000, 1},
        {codes::AdaptiveScaling, fourCC("BLbl"), "Blur (%)", 0, 100, 1},
        {codes::AdaptiveScaling, fourCC("BLds"), "Streak Size (%)", 3, 100, 1},
        {codes::AdaptiveScaling, fourCC("BLip"), "Backlight Distance (%)", 0, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((codeText(c.key) + " " + codeText(c.mode)).toStdString());
        // The rows are grouped by mode, so the switch from pixels to percent happens at the fourth
        // row, and the same three sliders are then checked again with new labels and ranges.
        change(keys::ScalingMode, c.mode);
        const std::int32_t key = c.key;
        MultiModeSliderControl* slider = key == kInPreview ? inPreview()->distanceControl()
                                                           : control<MultiModeSliderControl>(kBacklight, key);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->label()->text(), c.label);
        EXPECT_EQ(slider->valueRange(), qMakePair(c.low, c.high));
        EXPECT_EQ(slider->settings().step, c.step);
        // Step and precision are separate settings: "Streak Size" steps by 1 and still accepts
        // fractions.
        EXPECT_FALSE(slider->settings().integer) << "two decimals shown";
        // The slider reports its value converted into the new mode and its range.
        if (key == kInPreview)
            continue;
        ScaledValue reported;
        const QString text = general->currentParameters().value(key).toString();
        // This has to stop the test on failure, because the checks below read what the parse
        // filled in.
        ASSERT_TRUE(readScaledValueText(text, reported)) << text.toStdString();
        EXPECT_EQ(reported.mode, c.mode);
        EXPECT_GE(reported.value, c.low);
        EXPECT_LE(reported.value, c.high);
    }
}

// The endpoint in the preview belongs to Backlight alone, and only while the in-preview tool is
// on and the filtered picture shows; its dial and slider stay on the page throughout.
TEST_F(BacklightPanel, TheEndpointShowsAndDragsOnlyForBacklightWithTheInPreviewTool) {
    openWith("Backlight");
    ASSERT_TRUE(inPreview());
    // Qt gives a widget keyboard focus only in the active window, so activation comes before
    // setFocus. The H, A and Space keys below are sent to this view.
    QApplication::setActiveWindow(window.get());
    QWidget* target = window->previewView();
    target->setFocus();
    Shown s = shown();
    EXPECT_TRUE(s.inPreviewEnabled);
    EXPECT_TRUE(s.inPreviewChecked);
    EXPECT_FALSE(s.handChecked);
    expectShown(s, true, "opened on Backlight");

    change(keys::FilterMode, fourCC("lubW")); // as the switcher reports a choice
    expectShown(shown(), false, "Brick Wall");
    change(keys::FilterMode, kBacklight);
    s = shown();
    EXPECT_TRUE(s.inPreviewEnabled);
    EXPECT_TRUE(s.inPreviewChecked);
    EXPECT_FALSE(s.handChecked);
    expectShown(s, true, "Backlight by the switcher");
    const QString before = blip();
    // This drag must change the setting; without it, the later checks that a drag changes nothing
    // would prove little.
    dragHandle(QPointF(30, -20));
    EXPECT_NE(blip(), before) << "the drag edits the direction and distance";

    change(keys::FilterMode, kBevelEffect);
    s = shown();
    EXPECT_FALSE(s.inPreviewEnabled);
    // Leaving Backlight disables the in-preview button and hands over to the hand tool, whose
    // toolMode() is 0. Returning to Backlight must select the in-preview tool again without a
    // click.
    EXPECT_FALSE(s.inPreviewChecked);
    EXPECT_TRUE(s.handChecked);
    EXPECT_EQ(window->toolMode(), 0);
    expectShown(s, false, "Bevel");
    // The text is read after the effect has changed, so only the drag could make a difference.
    const QString onBevel = blip();
    dragHandle(QPointF(-40, 10));
    EXPECT_EQ(blip(), onBevel);

    change(keys::FilterMode, kBacklight);
    expectShown(shown(), true, "Backlight again");

    // The hand tool on Backlight puts the endpoint away, the A key brings it back.
    QTest::keyClick(target, Qt::Key_H);
    expectShown(shown(), false, "hand tool");
    const QString withHand = blip();
    dragHandle(QPointF(-40, 10));
    EXPECT_EQ(blip(), withHand);
    QTest::keyClick(target, Qt::Key_A);
    expectShown(shown(), true, "A key");

    // Space held shows the unfiltered picture without the endpoint.
    QTest::keyPress(target, Qt::Key_Space);
    // Confirms the unfiltered picture is on before the missing endpoint is put down to it. The key
    // is pressed and released separately because the state lasts only while it is held.
    ASSERT_TRUE(window->previewScene()->isShowOriginal());
    expectShown(shown(), false, "Space held");
    QTest::keyRelease(target, Qt::Key_Space);
    expectShown(shown(), true, "Space released");

    // A Bevel preset puts it away, a Backlight preset brings it back with the tool; so does undo.
    clickPreset("Bevel", "Soft Pillow");
    // Stops here if the preset did not load, since clickPreset cannot end the test itself.
    ASSERT_EQ(effect(), kBevelEffect);
    s = shown();
    EXPECT_TRUE(s.handChecked);
    expectShown(s, false, "Bevel preset");
    clickPreset("Backlight", "Sunburst");
    ASSERT_EQ(effect(), kBacklight);
    s = shown();
    EXPECT_TRUE(s.inPreviewChecked);
    expectShown(s, true, "Backlight preset");
    // One step back goes from "Sunburst" to "Soft Pillow", so undo crosses from one effect to the
    // other; redo crosses back.
    window->Undo();
    ASSERT_EQ(effect(), kBevelEffect);
    expectShown(shown(), false, "undo to Bevel");
    window->Redo();
    ASSERT_EQ(effect(), kBacklight);
    s = shown();
    EXPECT_TRUE(s.inPreviewChecked);
    expectShown(s, true, "redo to Backlight");

    // Checked after all the switches, so a dial or slider left outside its control by one of them
    // shows up here.
    for (QWidget* part : {static_cast<QWidget*>(inPreview()->rotationControl()),
                          static_cast<QWidget*>(inPreview()->distanceControl())})
        EXPECT_EQ(part->parentWidget(), inPreview());
}

// Nothing disables a Backlight control: not its own keys, not another effect's.
TEST_F(BacklightPanel, NoValueDisablesAControl) {
    openWith("Backlight");
    for (const auto& preset :
         {std::make_pair("Bevel", "Soft Pillow"), std::make_pair("Bevel", "Chiselled Stone"),
          std::make_pair("Backlight", "Echo Steps"), std::make_pair("Backlight", "Neon Halo")})
        clickPreset(preset.first, preset.second);
    window->LoadNeutralSettings();
    change(fourCC("BLmo"), fourCC("BLso"));
    // This is a Bevel key, and on the Bevel page this value turns the bump controls off. Here it
    // must have no effect.
    change(fourCC("BEbs"), fourCC("suR0"));
    // The panel's own controls; the parts inside a control (a gradient's stop colour) are its own business.
    int controls = 0;
    // findChildren searches all levels, so it also returns controls nested in other controls.
    for (ParameterControl* c : pane(kBacklight)->findChildren<ParameterControl*>()) {
        QWidget* p = c->parentWidget();
        // Climbs to the nearest enclosing ParameterControl. Ending on null means the control
        // stands on its own and is counted; otherwise it is a part and is skipped.
        while (p && !qobject_cast<ParameterControl*>(p))
            p = p->parentWidget();
        if (p)
            continue;
        ++controls;
        // isEnabledTo ignores the state of the page and what is above it, so a failure points to
        // something disabled within the page.
        EXPECT_TRUE(c->isEnabledTo(pane(kBacklight))) << c->metaObject()->className();
    }
    // Keeps the loop from passing on an empty page. Adding or removing a control means changing
    // this number.
    EXPECT_EQ(controls, 11);
}

// Dragging a stop of the gradient editor reaches the setting and brings a new preview.
TEST_F(BacklightPanel, MovingAGradientStopRendersTheNewGradient) {
    openWith("Backlight");
    // The opening preview must finish before the spy is made, or its picture could be counted as
    // the result of the drag.
    ASSERT_TRUE(waitFor([&] { return window->isPreviewDone(); }, 30000));
    auto* gradient = control<ColorGradientControl>(kBacklight, fourCC("BLge"));
    ASSERT_TRUE(gradient);
    const QString before = general->currentParameters().value(fourCC("BLge")).toString();
    QSignalSpy pictures(&window->previewScene()->renderer().lowResTile(), &PreviewTile::processDone);

    // A graphics view receives mouse events through its viewport, so they are sent there, in
    // viewport coordinates.
    QWidget* viewport = gradient->view()->viewport();
    const auto send = [&](QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPoint at = gradient->view()->mapFromScene(QPointF(x, 50));
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // Stop positions are whole numbers, and 21845 is 65535 / 3. The position is turned into a
    // scene x, which send maps to a pixel.
    const double from = strip::stopX(21845) + 4; // the default's orange stop at a third
    // A move without a button comes first, as a real pointer hovers before it presses.
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + 40, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + 40, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();

    const QString after = general->currentParameters().value(fourCC("BLge")).toString();
    EXPECT_NE(after, before) << "the drag reached the setting";
    ColorGradientRecord record;
    record.fromString(after);
    ColorGradient moved;
    moved.fromRecord(record);
    // No stop remains at 21845 and there are still three, so the stop was moved, not copied or
    // removed.
    EXPECT_EQ(moved.colorStops().count(21845), 0u);
    EXPECT_EQ(moved.colorStops().size(), 3u);
    // Rendering finishes later than the edit, so this waits up to 30 seconds for the first picture
    // since the spy was made.
    EXPECT_TRUE(waitFor([&] { return pictures.count() > 0; }, 30000)) << "no new picture";
}
