/*
 * Tests the gradient control end to end: gradients go in as the text form of a
 * ColorGradientRecord, synthetic mouse, wheel and key events edit the strip, and the text the
 * control reports is parsed back into a ColorGradient for checking. Locations, opacities,
 * midpoints and smoothness are fixed-point numbers with 65536 as the whole, and the strip is 250
 * pixels wide, x 0 to 249. GradientWindow supplies the window and the gestures. A ProtocolLog is
 * created after it, so the first push is not in the log, and is cleared wherever only the next
 * gesture matters.
 */
#include "ControlsTestSupport.h"

#include "ui/controls/ColorControl.h"
#include "ui/controls/ColorGradientControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

using test::ProtocolLog;

constexpr int kGradientKey = 8282;

// Builds the text a push carries. Each stop gets the midpoint 32768, half way to its neighbour.
// The stops are written into the record's arrays without a bounds check, so callers must stay
// within their capacity; 25 colour stops is the limit the tests use.
QString gradientText(std::initializer_list<std::pair<fixdec, VTColor>> colors,
                     std::initializer_list<std::pair<fixdec, fixdec>> opacities, fixdec smoothness = 0) {
    ColorGradientRecord record;
    for (const auto& [location, color] : colors) {
        auto& e = record.colorStops[record.colorStopCount++];
        e.location = location;
        e.color = color;
        e.midpoint = 32768;
    }
    for (const auto& [location, opacity] : opacities) {
        auto& e = record.opacityStops[record.opacityStopCount++];
        e.location = location;
        e.opacity = opacity;
        e.midpoint = 32768;
    }
    record.smoothness = smoothness;
    return record.toString();
}

const VTColor kRed = VTColor::fromRgb(255, 0, 0);
const VTColor kBlue = VTColor::fromRgb(0, 0, 255);

// A shown gradient control with mouse gestures in scene coordinates.
struct GradientWindow {
    // The window owns the control once it is its parent. The window has to be exposed before the
    // first gesture, since mouse positions are mapped through the shown view. The starting
    // gradient is blue at 0, red at 65536 and a single opaque opacity stop at 0.
    GradientWindow() {
        control = new ColorGradientControl(kGradientKey);
        control->setParent(&window);
        control->move(0, 0);
        window.resize(320, 260);
        control->resize(300, 240);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        push(gradientText({{0, kBlue}, {65536, kRed}}, {{0, 65536}}));
    }
    void push(const QString& text) {
        control->SetValueWithKey(kGradientKey, text);
        QApplication::processEvents();
    }
    // Delivers one event straight to the viewport, so the handlers have run when it returns. As in
    // Qt itself, button is the one that caused the event and held is the state after it: a press
    // is Left/Left, a move NoButton/Left and a release Left/NoButton.
    void mouse(QEvent::Type type, QPointF scene, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons held = Qt::LeftButton) {
        QWidget* viewport = control->view()->viewport();
        const QPoint at = control->view()->mapFromScene(scene);
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void hover(QPointF scene) { mouse(QEvent::MouseMove, scene, Qt::NoButton, Qt::NoButton); }
    // Hovers at the first point, presses there, moves through the others and releases at the last
    // one reached. A single point therefore makes a click, and an empty list is not allowed
    // because the first point is read at once.
    void dragPath(std::initializer_list<QPointF> points) {
        auto it = points.begin();
        hover(*it);
        mouse(QEvent::MouseButtonPress, *it);
        QPointF last = *it;
        for (++it; it != points.end(); ++it) {
            mouse(QEvent::MouseMove, *it, Qt::NoButton, Qt::LeftButton);
            last = *it;
        }
        mouse(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
        // Work that the release has queued must run before the caller looks at the items or the
        // log.
        QApplication::processEvents();
    }
    // A click in the colour (y 50) or opacity (y 2) area, below or above the markers.
    void clickArea(double x, double y) { dragPath({QPointF(x, y)}); }
    // Decodes the last reported text. The resulting stops are keyed by location, which is why the
    // tests look them up with at(location) and count(location).
    ColorGradient lastValue(const ProtocolLog& log) {
        ColorGradientRecord record;
        record.fromString(log.last.toString());
        ColorGradient g;
        g.fromRecord(record);
        return g;
    }
    QWidget window;
    ColorGradientControl* control = nullptr;
};

TEST(GradientStripTest, StripGeometry) {
    // Pixel to location rounds, while location to pixel cuts off, so a round trip can lose a
    // pixel. Pixel 124 gives 124 * 65536 / 249 = 32636.4, stored as 32636; back again, 32636 * 249
    // / 65536 is 123.998 and becomes 123. Gestures on a stop at 32636 must therefore start from x
    // 123.
    struct Case {
        fixdec location;
        int x;
    } stops[] = {{0, 0}, {263, 0}, {32636, 123}, {65536, 249}, {65238, 247}};
    for (const Case& c : stops)
        EXPECT_EQ(c.x, strip::stopX(c.location)) << c.location;
    EXPECT_EQ(263, strip::locationOfX(1));
    EXPECT_EQ(32636, strip::locationOfX(124));
    EXPECT_EQ(65536, strip::locationOfX(249));
    // A midpoint is a fraction of the way from one stop to the next: half of 249 pixels is 124.5,
    // cut to 124, and a quarter (16384) of the way from 1000 to 3000 is 1500.
    EXPECT_EQ(124, strip::markerX(0, 65536, 32768));
    EXPECT_EQ(strip::markerLocation(1000, 3000, 16384), 1500);
}

TEST(ColorGradientControlTest, AClickAddsAStopThatTakesTheLastSelectedColourOrWhite) {
    test::ControlsHost host;
    GradientWindow w;
    ProtocolLog log(w.control);
    w.clickArea(124, 50);
    EXPECT_EQ(QStringLiteral("VVU"), log.sequence()) << "shown at the press, one step at the release";
    ColorGradient g = w.lastValue(log);
    ASSERT_EQ(3u, g.colorStops().size());
    const GradientColorStop& added = g.colorStops().at(32636);
    EXPECT_EQ(32768, added.midpoint);
    EXPECT_EQ(VTColor::fromRgb(255, 255, 255).components[0], added.color.components[0]);
    EXPECT_EQ(VTColor::Space::RGB, added.color.space);
    // The new stop is also selected. Selecting a colour stop opens the colour editor and leaves
    // the opacity slider closed.
    ASSERT_NE(nullptr, w.control->selectedStop());
    EXPECT_EQ(32636, w.control->selectedStop()->location());
    EXPECT_TRUE(w.control->colorControl()->isEnabled());
    EXPECT_FALSE(w.control->opacitySlider()->isEnabled());

    // Select the red stop at the end, then a rebuild destroys every item: a new stop still
    // takes red, and a new opacity stop before any opacity selection is fully opaque.
    w.clickArea(249 + 5, 50);
    log.clear();
    w.push(gradientText({{0, kBlue}, {65536, kRed}}, {{0, 65536}}));
    w.clickArea(60, 50);
    w.clickArea(60, 2);
    g = w.lastValue(log);
    EXPECT_EQ(255, g.colorStops().at(strip::locationOfX(60)).color.components[0]);
    EXPECT_EQ(0, g.colorStops().at(strip::locationOfX(60)).color.components[2]);
    EXPECT_EQ(65536, g.opacityStops().at(strip::locationOfX(60)).opacity);
}

TEST(ColorGradientControlTest, DragsStopAtTheEndsAndPullingOffRemovesTheStop) {
    test::ControlsHost host;
    GradientWindow w;
    w.push(gradientText({{0, kBlue}, {32636, kRed}, {65536, kBlue}}, {{0, 65536}}));
    ProtocolLog log(w.control);
    const double y = 50;

    // The middle stop is drawn from x 123, so the press at 128 holds it 5 pixels in and that
    // offset is kept while dragging. The last point asks for x -10, but the blue stop has x 0, so
    // the stop ends on x 1, location 263. The two moves make a single V and U.
    w.dragPath({{128, y}, {60, y}, {-5, y}});
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_TRUE(w.lastValue(log).colorStops().count(263)) << "past the left end: x 1";
    EXPECT_TRUE(w.control->colorItems().contains(263));
    log.clear();

    // Onto the right end: 249 is taken, so is 248, and the search would go back and forth
    // between them; it ends and the stop stays where the drag last left it.
    w.push(gradientText({{0, kBlue}, {32636, kRed}, {strip::locationOfX(248), kRed}, {65536, kBlue}},
                        {{0, 65536}}));
    log.clear();
    w.dragPath({{128, y}, {200, y}, {255, y}});
    ColorGradient g = w.lastValue(log);
    EXPECT_EQ(4u, g.colorStops().size());
    EXPECT_TRUE(g.colorStops().count(strip::locationOfX(200 - 5))) << "pressed 5 pixels into the stop";
    log.clear();

    // Pulled below the strip: gone from the preview while held, removed at the release.
    w.push(gradientText({{0, kBlue}, {32636, kRed}, {65536, kBlue}}, {{0, 65536}}));
    // The gesture is sent event by event here because the state must be checked while the button
    // is still down. The x of 129 matters: less the 5 pixels of grip it is pixel 124, which is
    // location 32636 again, so the stop keeps the key it is looked up by.
    w.hover({128, y});
    w.mouse(QEvent::MouseButtonPress, {128, y});
    w.mouse(QEvent::MouseMove, {129, 70}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(w.control->colorItems().value(32636)->isShown());
    EXPECT_EQ(2u, w.control->model().colorStops().size());
    w.mouse(QEvent::MouseMove, {129, y}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(w.control->colorItems().value(32636)->isShown());
    EXPECT_EQ(3u, w.control->model().colorStops().size());
    w.mouse(QEvent::MouseMove, {129, 70}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(log.events.isEmpty()) << "nothing is published while held";
    w.mouse(QEvent::MouseButtonRelease, {129, 70}, Qt::LeftButton, Qt::NoButton);
    // The release was sent without dragPath, so the queued events have to be processed here.
    QApplication::processEvents();
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(2u, w.lastValue(log).colorStops().size());
    EXPECT_EQ(nullptr, w.control->selectedStop());
    EXPECT_FALSE(w.control->deleteButton()->isEnabled());

    // The removed red stop still gives its colour to the next one.
    w.clickArea(80, y);
    EXPECT_EQ(255, w.lastValue(log).colorStops().at(strip::locationOfX(80)).color.components[0]);

    // The stop at 0 never moves.
    log.clear();
    // The press is 5 pixels into the first stop, and a drag of 95 pixels still leaves a stop at
    // location 0.
    w.dragPath({{5, y}, {100, y}});
    EXPECT_TRUE(w.lastValue(log).colorStops().count(0));
    EXPECT_FALSE(w.control->deleteButton()->isEnabled() && w.control->selectedStop()->location() != 0);
}

TEST(ColorGradientControlTest, AWindowThatPushesEachValueStraightBackIsSafe) {
    test::ControlsHost host;
    GradientWindow w;
    w.push(gradientText({{0, kBlue}, {32636, kRed}, {65536, kBlue}}, {{0, 65536}}));
    // The window answers every ValueChanged with a push, which rebuilds the strip while the
    // released stop is still inside its own handler.
    QObject::connect(w.control, &ParameterControl::ValueChanged, w.control,
                     [&w](int key, const QVariant& v) { w.control->SetValueWithKey(key, v); });
    ProtocolLog log(w.control);
    // Four gestures in a row: move the red stop, pull it off, add a new one and pull that off.
    // They give VU, VU, VVU and VU, which is the sequence expected below. The first drag puts the
    // stop at pixel 150 - 5 = 145, so the second one grips it at 150 again.
    w.dragPath({{128, 50}, {150, 50}});
    w.dragPath({{150, 50}, {150, 80}});
    w.clickArea(60, 50);
    w.dragPath({{60 + 4, 50}, {60 + 4, 90}});
    EXPECT_EQ(QStringLiteral("VUVUVVUVU"), log.sequence()) << "the new stop is still dragged after the echo";
    // Both added and moved stops are gone, so only the blue ends remain.
    EXPECT_EQ(2u, w.control->model().colorStops().size());
}

TEST(ColorGradientControlTest, TheWheelStepsTheSelectedOpacityStopOnly) {
    test::ControlsHost host;
    GradientWindow w;
    w.push(gradientText({{0, kBlue}}, {{0, 65536}, {32636, 3000}}));
    ProtocolLog log(w.control);
    // Sends one wheel event to the viewport. A delta of 120 is one notch of an ordinary wheel,
    // positive when turned away from the user.
    auto wheel = [&](QPointF scene, int delta) {
        QWidget* viewport = w.control->view()->viewport();
        const QPoint at = w.control->view()->mapFromScene(scene);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    const QPointF onStop(strip::stopX(32636) + 5, 4);
    // Before the click the stop is under the pointer but not selected, and the wheel must leave it
    // alone.
    wheel(onStop, -120);
    EXPECT_TRUE(log.events.isEmpty()) << "not selected";
    w.dragPath({onStop});
    log.clear();
    wheel(onStop, -120);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    // 3000 is under 5 percent of 65536, and one step down would pass zero, so the opacity stops at
    // 0 and the slider follows it.
    EXPECT_EQ(0, w.lastValue(log).opacityStops().at(32636).opacity);
    EXPECT_EQ(QStringLiteral("0"), w.control->opacitySlider()->editBox()->text());
    const QPointF onFirst(5, 4);
    w.dragPath({onFirst});
    log.clear();
    // This stop is already fully opaque, and a step up must not take it beyond 65536.
    wheel(onFirst, 120);
    EXPECT_EQ(65536, w.lastValue(log).opacityStops().at(0).opacity);
}

TEST(ColorGradientControlTest, DeleteSlidersAndTheStopLimit) {
    test::ControlsHost host;
    GradientWindow w;
    ProtocolLog log(w.control);

    // Smoothness 37 gives 24248 and reads back as 37.
    SliderEditBox* box = w.control->smoothnessSlider()->editBox();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "37");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(24248, w.lastValue(log).smoothness);
    // 37 percent of 65536 is 24248.3 and is stored as 24248, which is 36.9995 percent. Reading it
    // back must round, since cutting off would show 36.
    w.push(log.last.toString());
    EXPECT_EQ(QStringLiteral("37"), box->text());
    log.clear();

    // The opacity slider: 0 and 100 give 0 and 65536; a drag is one undo step.
    w.clickArea(124, 2);
    log.clear();
    IntSliderControl* opacity = w.control->opacitySlider();
    ASSERT_TRUE(opacity->isEnabled());
    for (auto [percent, expected] : {std::pair<int, fixdec>{0, 0}, {100, 65536}}) {
        opacity->editBox()->setFocus();
        opacity->editBox()->selectAll();
        QTest::keyClicks(opacity->editBox(), QString::number(percent));
        QTest::keyClick(opacity->editBox(), Qt::Key_Return);
        EXPECT_EQ(expected, w.lastValue(log).opacityStops().at(32636).opacity);
    }
    log.clear();
    auto* slider = opacity->slider();
    // The six moves may report several values on the way, so the test asks for at least two V but
    // exactly one U.
    test::drag(slider, QPoint(slider->width() / 5, slider->height() / 2),
               QPoint(slider->width() * 4 / 5, slider->height() / 2), 6);
    EXPECT_GE(log.events.count(QStringLiteral("V")), 2);
    EXPECT_EQ(1, log.events.count(QStringLiteral("U"))) << log.sequence();
    log.clear();

    // Delete removes the selected stop and disables the three editors.
    w.control->deleteButton()->click();
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(1u, w.lastValue(log).opacityStops().size());
    EXPECT_FALSE(w.control->deleteButton()->isEnabled());
    EXPECT_FALSE(w.control->opacitySlider()->isEnabled());
    EXPECT_FALSE(w.control->colorControl()->isEnabled());

    // 25 colour stops: a click for a 26th is refused, so the value never exceeds the record.
    std::vector<std::pair<fixdec, VTColor>> many;
    QString text;
    {
        ColorGradientRecord record;
        // The stops stand on pixels 0, 10 and so on up to 240. The model keys stops by location,
        // so they need different locations to count as 25.
        for (int i = 0; i < 25; ++i) {
            auto& e = record.colorStops[record.colorStopCount++];
            e.location = strip::locationOfX(i * 10);
            e.color = kRed;
            e.midpoint = 32768;
        }
        record.opacityStops[record.opacityStopCount++] = {0, 65536, 32768};
        text = record.toString();
    }
    w.push(text);
    log.clear();
    w.clickArea(245, 50);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(25u, w.control->model().colorStops().size());
}

TEST(ColorGradientControlTest, MarkersStayBetweenTheirStopsAndShareAPixelSafely) {
    test::ControlsHost host;
    GradientWindow w;
    ProtocolLog log(w.control);
    // The marker's position is its corner; 5 pixels in and down is where the tests take hold of
    // it.
    const QPointF grip = w.control->colorItems().value(0)->marker()->pos() + QPointF(5, 5);
    w.dragPath({grip, grip + QPointF(10, 0), grip + QPointF(200, 0)});
    ColorGradient g = w.lastValue(log);
    // Stop 0 to stop 65536 (pixel 0 to 249): the marker stops 5 pixels short of the next stop.
    EXPECT_EQ(fixdec(std::floor(244.0 / 249 * 65536 + 0.5)), g.colorStops().at(0).midpoint);
    log.clear();

    // Two stops on one pixel: the marker between them stays half way.
    w.push(gradientText({{0, kBlue}, {100, kRed}, {65536, kBlue}}, {{0, 65536}}));
    log.clear();
    const HalfStopItem* marker = w.control->colorItems().value(0)->marker();
    const QPointF at = marker->pos() + QPointF(5, 5);
    w.dragPath({at, at + QPointF(3, 0)});
    EXPECT_EQ(32768, w.lastValue(log).colorStops().at(0).midpoint);
}

TEST(ColorGradientControlTest, PushesRebuildSilentlyAndBadTextsFallBack) {
    test::ControlsHost host;
    GradientWindow w;
    ProtocolLog log(w.control);
    w.push(gradientText({{0, kBlue}, {40000, kRed}}, {{0, 65536}, {30000, 0}}, 24248));
    EXPECT_EQ(2, w.control->colorItems().size());
    EXPECT_EQ(2, w.control->opacityItems().size());
    EXPECT_EQ(QStringLiteral("37"), w.control->smoothnessSlider()->editBox()->text());
    // A number is not treated as a broken gradient: it is ignored, the strip keeps its two and two
    // stops, and nothing is listed as unreadable. Texts that cannot be parsed behave differently,
    // as the loop below shows.
    w.control->SetValueWithKey(kGradientKey, 12);
    w.control->SetValueWithKey(kGradientKey + 1, gradientText({{0, kRed}}, {{0, 0}}));
    EXPECT_EQ(2, w.control->colorItems().size());
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(log.unreadable.isEmpty());

    for (const QString& bad : {QStringLiteral("ColorStops: 2 0 32768 0 255 0 0 0 0 "), QString()}) {
        // A text that cannot be read replaces the old gradient with a fallback of one colour stop
        // and one opacity stop, so the control is never left without stops.
        w.push(bad);
        EXPECT_EQ(1, w.control->colorItems().size()) << bad;
        EXPECT_EQ(1, w.control->opacityItems().size()) << bad;
    }
    EXPECT_EQ(2, log.unreadable.size());
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(ColorGradientControlTest, ThePreviewIsBuiltOncePerChangeAndGreyWhenDisabled) {
    test::ControlsHost host;
    GradientWindow w;
    ColorGradientItem* preview = w.control->preview();
    const QImage first = preview->picture();
    EXPECT_EQ(qRgb(0, 0, 255), first.pixel(0, 0));
    const int built = preview->rebuildCount();
    for (int i = 0; i < 3; ++i)
        w.control->grab();
    EXPECT_EQ(built, preview->rebuildCount()) << "paints reuse the picture";
    w.control->smoothnessSlider()->editBox()->setFocus();
    QTest::keyClick(w.control->smoothnessSlider()->editBox(), Qt::Key_Up);
    // Asks for the picture so that it is up to date before the count is read; the one key press
    // must cost exactly one rebuild.
    preview->picture();
    EXPECT_EQ(built + 1, preview->rebuildCount());

    w.control->setEnabled(false);
    const QImage grey = w.control->preview()->picture();
    // Disabled, the preview is a checkerboard of 4 pixel squares, grey where the square numbers of
    // x and y add up to an even number. Pixel (4, 0) is 1 + 0, so white; pixel (244, 12) is 61 + 3
    // = 64, so grey.
    EXPECT_EQ(qRgb(204, 204, 204), grey.pixel(0, 0));
    EXPECT_EQ(qRgb(255, 255, 255), grey.pixel(4, 0));
    EXPECT_EQ(qRgb(255, 255, 255), grey.pixel(0, 4));
    EXPECT_EQ(qRgb(204, 204, 204), grey.pixel(244, 12));
    for (QGraphicsItem* item : w.control->scene()->items())
        EXPECT_FALSE(item->isEnabled());
    // A rebuild while disabled keeps the items disabled.
    w.push(gradientText({{0, kRed}}, {{0, 65536}}));
    for (QGraphicsItem* item : w.control->scene()->items())
        EXPECT_FALSE(item->isEnabled());
}

} // namespace
} // namespace lustrane
