/*
 * Tests the parts that in-preview controls are built from: geometry helpers, pens scaled by the
 * zoom, the draggable handle and the set that groups handles. A ProbeControl stands in for a real
 * control and records the press, move and release calls its handle makes. Mouse events go through
 * a FakeFilterWindow, and the handle reacts only after the window has emitted FilterModeChanged
 * with its effect code. The ownership test destroys the control and the scene in both orders.
 */
#include "InPreviewTestSupport.h"

#include "filter/values/FourCC.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/inpreview/InPreviewGrabPoint.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace lustrane {
namespace {

const int kMode = fourCC("lubL");

// Both ends move inwards by the given distance, so 0..10 trimmed by 2 becomes 2..8. A segment of
// no length is treated as pointing along +x: from (5, 5) the ends become 7 and 3 and so cross
// over.
TEST(InPreviewGeometryTest, TrimSegmentAndLineBands) {
    struct Trim {
        QPointF p0, p1;
        double d;
        QPointF a, b;
    } trims[] = {{{0, 0}, {10, 0}, 2, {2, 0}, {8, 0}},
                 {{5, 5}, {5, 5}, 2, {7, 5}, {3, 5}},
                 {{0, 0}, {0, -10}, 1, {0, -1}, {0, -9}}};
    for (const Trim& t : trims) {
        const auto r = trimSegment(t.p0, t.p1, t.d);
        ASSERT_EQ(2u, r.size());
        EXPECT_EQ(t.a, r[0]);
        EXPECT_EQ(t.b, r[1]);
    }
    EXPECT_EQ(QPolygonF({{0, 1}, {0, -1}, {10, -1}, {10, 1}}), lineBandPolygon({0, 0}, {10, 0}, 1));
    // The band has no area when the line has no length: its corners lie 2 to either side along x,
    // at the same y.
    EXPECT_EQ(QPolygonF({{1, 4}, {5, 4}, {5, 4}, {1, 4}}), lineBandPolygon({3, 4}, {3, 4}, 2));
    // A Rect holds left, top, right and bottom, so 10..110 by 20..220 becomes a size of 100 × 200.
    EXPECT_EQ(QRectF(10, 20, 100, 200), rectToRectF(Rect(10, 20, 110, 220)));
}

TEST(InPreviewGeometryTest, ZoomImageAndBoundsFromTheHost) {
    test::ControlsHost host(200, 100);
    // Without a window the zoom is tiny but not zero, so dividing a screen size by it stays
    // finite.
    EXPECT_EQ(0.0001, previewZoom(nullptr));
    EXPECT_FALSE(previewHasImage(nullptr));
    test::FakeFilterWindow window(host.adapter.get(), host.general);
    window.setZoom(2);
    EXPECT_EQ(2.0, previewZoom(&window));
    EXPECT_TRUE(previewHasImage(&window));
    EXPECT_EQ(Rect(0, 0, 200, 100), selectionOrImageBounds(&window));
    InPreviewStyle style;
    window.setZoom(4);
    const QPen guide = style.pen(InPreviewStyle::GuideDarkPen, previewZoom(&window));
    EXPECT_DOUBLE_EQ(0.5, guide.widthF());
    // Qt counts dash lengths in pen widths, so the pattern entry is multiplied by the width. At
    // zoom 4 the pen is 0.5 image units wide, 2 pixels on screen, and the dash is 2.5 units, 10
    // pixels.
    EXPECT_DOUBLE_EQ(2.5, guide.dashPattern().at(0) * guide.widthF()) << "10 screen pixels of dash";
    // An index outside the style's range gives a default pen and an empty brush.
    EXPECT_EQ(QPen().widthF(), style.pen(99, 1).widthF());
    EXPECT_EQ(Qt::NoBrush, style.brush(99).style());
}

// A control with one handle that records what the handle tells it.
class ProbeControl : public InPreviewParameterControl, public GrabPointParent {
public:
    // The handle reports to this object through GrabPointParent. It is handed to adoptGrabPoint
    // and not deleted here; the ownership test relies on it leaving the scene together with the
    // control.
    explicit ProbeControl(QObject* window) : InPreviewParameterControl(window), helper(window, kMode, this) {
        keys.append(1);
        point = new InPreviewGrabPoint(0, window, kMode, this);
        adoptGrabPoint(point);
    }
    void SetValueWithKey(int, QVariant) override {}
    QRectF boundingRect() const override { return QRectF(0, 0, 10, 10); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    void GrabPointPressed(int id) override { calls << QStringLiteral("press %1").arg(id); }
    void GrabPointMoved(int, QPointF p) override {
        calls << QStringLiteral("move %1,%2").arg(p.x()).arg(p.y());
    }
    void GrabPointReleased(int, QPointF p) override {
        calls << QStringLiteral("release %1,%2").arg(p.x()).arg(p.y());
    }
    InPreviewActivateHelper helper;
    InPreviewGrabPoint* point;
    QStringList calls;
};

TEST(InPreviewGrabPointTest, SizeOnTheScreenAndTheDragOffset) {
    test::ControlsHost host(200, 100);
    test::FakeFilterWindow window(host.adapter.get(), host.general);
    // The control is a local variable declared after the window, so it is destroyed first and
    // removes itself from a scene that would otherwise delete it.
    ProbeControl control(&window);
    window.preview->addItem(&control);
    control.addGrabPointsToScene();
    InPreviewGrabPoint* p = control.point;
    ASSERT_EQ(window.preview, p->scene());
    p->setPoint({100, 50});
    struct Case {
        double zoom;
        QRectF bounds;
        double radius;
    } cases[] = {{1, {85, 35, 30, 30}, 7}, {2, {92.5, 42.5, 15, 15}, 3.5}};
    // Sizes are divided by the zoom so that they stay the same on screen: 30 pixels of bounds and
    // a radius of 7 become 15 and 3.5 at zoom 2, still centred on (100, 50).
    for (const Case& c : cases) {
        window.setZoom(c.zoom);
        EXPECT_EQ(c.bounds, p->boundingRect());
        EXPECT_DOUBLE_EQ(c.radius, p->drawnRadius());
    }

    // Inactive until the window names the effect: presses do nothing.
    window.setZoom(1);
    p->setPoint({10.7, 5.2});
    window.mouse(QEvent::MouseButtonPress, {12, 6});
    window.mouse(QEvent::MouseButtonRelease, {12, 6}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(control.calls.isEmpty());
    emit window.FilterModeChanged(fourCC("lueX"));
    EXPECT_FALSE(p->isVisible());
    emit window.FilterModeChanged(kMode);
    EXPECT_TRUE(p->isVisible());

    // The offset is kept in whole pixels; the release reports the centre, not the pointer.
    window.mouse(QEvent::MouseButtonPress, {12, 6});
    EXPECT_TRUE(p->dragging());
    window.mouse(QEvent::MouseMove, {12, 6}, Qt::NoButton, Qt::LeftButton);
    window.mouse(QEvent::MouseMove, {20, 9}, Qt::NoButton, Qt::LeftButton);
    window.mouse(QEvent::MouseButtonRelease, {21, 12}, Qt::LeftButton, Qt::NoButton);
    // The press at (12, 6) is (1.3, 0.8) from the centre, cut to (1, 0), so the moves give (11, 6)
    // and (19, 9). The release at (21, 12) reports the last centre, (19, 9), and not (20, 12). The
    // probe only records, so the handle has moved itself.
    EXPECT_EQ(QStringList({"press 0", "move 11,6", "move 19,9", "release 19,9"}), control.calls);
    EXPECT_FALSE(p->dragging());
    EXPECT_EQ(Qt::NoModifier, p->modifiers());
}

TEST(InPreviewGrabPointTest, ThreeLooksAndNothingWhileInactive) {
    test::ControlsHost host(200, 100);
    test::FakeFilterWindow window(host.adapter.get(), host.general);
    ProbeControl control(&window);
    window.preview->addItem(&control);
    control.addGrabPointsToScene();
    control.point->setPoint({20, 20});
    // The handle is painted straight into the image without a view, so scene coordinates are pixel
    // coordinates and its centre is at pixel (20, 20).
    auto draw = [&] {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        control.point->paint(&painter, nullptr, nullptr);
        return image;
    };
    QImage blank(40, 40, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    EXPECT_EQ(blank, draw()) << "inactive";
    emit window.FilterModeChanged(kMode);
    const QImage idle = draw();
    // The rim lies at the radius of 7 for zoom 1; 10 pixels out is beyond the drawn circle, though
    // still inside the 30-pixel bounds.
    EXPECT_LT(qRed(idle.pixel(20 + 7, 20)), 60) << "black rim";
    EXPECT_EQ(qRgb(255, 255, 255), idle.pixel(20 + 10, 20));
    // A move with no button held is what turns on the hovered look.
    window.mouse(QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(control.point->hovered());
    const QImage hovered = draw();
    EXPECT_NE(idle, hovered);
    window.mouse(QEvent::MouseButtonPress, {20, 20});
    const QImage pressed = draw();
    EXPECT_EQ(qRgb(255, 255, 255), pressed.pixel(20, 20)) << "the pressed handle is not filled";
    window.mouse(QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);
}

TEST(InPreviewOwnershipTest, EitherTheControlOrTheSceneMayGoFirst) {
    test::ControlsHost host(200, 100);
    {
        // The panel (and with it the control) first: its items leave the scene.
        test::FakeFilterWindow window(host.adapter.get(), host.general);
        auto* control = new ProbeControl(&window);
        window.preview->addItem(control);
        control->addGrabPointsToScene();
        // The scene held nothing else, so all three items came with the control and must go with
        // it.
        EXPECT_EQ(3, window.preview->items().size());
        delete control;
        EXPECT_TRUE(window.preview->items().isEmpty());
    }
    {
        // The scene first: the control and its handle stay alive, out of any scene.
        auto window = std::make_unique<test::FakeFilterWindow>(host.adapter.get(), host.general);
        // The page owns the control, which therefore lives on when the view, the scene and the
        // window are gone and is deleted at the end of the block.
        QWidget page;
        auto* control = new ProbeControl(window.get());
        control->setParent(&page);
        QPointer<ProbeControl> alive(control);
        window->preview->addItem(control);
        control->addGrabPointsToScene();
        delete window->view;
        window->view = nullptr;
        delete window->preview;
        ASSERT_FALSE(alive.isNull());
        EXPECT_EQ(nullptr, control->scene());
        EXPECT_EQ(nullptr, control->point->scene());
        EXPECT_EQ(nullptr, control->anchor());
        window.reset();
        // Moving the handle must still work with no scene and no window left to ask.
        control->point->setPoint({1, 1});
    }
}

TEST(GrabPointSetTest, AFirstPointKeepsItsId) {
    test::ControlsHost host(200, 100);
    test::FakeFilterWindow window(host.adapter.get(), host.general);
    InPreviewGrabPoint a(3, &window, kMode, nullptr), b(3, &window, kMode, nullptr);
    GrabPointSet set;
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(set.add(&a));
    // A second handle with an id already in the set is accepted without an error, yet looking up 3
    // still gives the first.
    EXPECT_TRUE(set.add(&b));
    EXPECT_EQ(&a, set.at(3));
    set.addToScene(window.preview);
    EXPECT_EQ(window.preview, a.scene());
    set.hideAll();
    EXPECT_FALSE(a.isVisible());
    // A scene owns the items added to it, so this local handle is taken back before it goes out of
    // scope.
    window.preview->removeItem(&a);
}

} // namespace
} // namespace lustrane
