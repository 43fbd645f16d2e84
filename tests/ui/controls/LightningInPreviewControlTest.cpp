/*
 * Tests the two handles and the line that place a lightning bolt in the preview. A BoltScene puts
 * the control into a fake filter window over a 400 by 300 image with a chosen selection. Values
 * then enter as texts pushed under the effect's key, as mouse events sent through the view, or as
 * mode signals from the window. The tests compare the handles' scene points with the stored values
 * and with the text in the log, where V is a value change and U an undo step. The last test also
 * feeds the text to the render's settings, which must find the same end points.
 */
#include "InPreviewTestSupport.h"

#include "effects/lightning/LightningFilter.h"
#include "effects/lightning/LightningSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/inpreview/LightningInPreviewControl.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

using test::expectNear;
using test::ProtocolLog;

const int kLightningKey = LightningFilter::kPoints;

// A host whose image carries a selection rectangle of our choosing (or none).
class BoltMaskAdapter : public StandaloneHostAdapter {
public:
    // An empty Rect stands for no selection.
    explicit BoltMaskAdapter(Rect mask) : mask(mask) {}
    Rect currentMaskRect() const override { return mask; }
    Rect mask;
};

// The default selection runs from (100, 50) to (300, 250), so it is 200 wide and high and one
// percent is 2 scene units. The host is declared before the window because the window's
// constructor uses its adapter and settings.
struct BoltScene {
    explicit BoltScene(Rect mask = Rect(100, 50, 300, 250))
        : host(400, 300, std::make_unique<BoltMaskAdapter>(mask)), window(host.adapter.get(), host.general) {
        control = new LightningInPreviewControl(&window, kLightningKey);
        control->setParent(&page);
        window.preview->addItem(control);
        // Sent once the control exists, since it shows itself only while its own effect is the
        // current one.
        emit window.FilterModeChanged(LightningFilter::kCode);
    }
    // The page, as parent, and the scene, as holder of the item, would each delete the control.
    // Deleting it here, while both still live, detaches it from both.
    ~BoltScene() { delete control; }
    void push(const QString& text) { control->SetValueWithKey(kLightningKey, text); }
    test::ControlsHost host;
    test::FakeFilterWindow window;
    QWidget page;
    LightningInPreviewControl* control = nullptr;
};

// The four fields are start x, start y, end x and end y, each with its mode. In the first row they
// are percentages of the selection: 10 gives 100 + 0.10 * 200 = 120. In the second they are
// distances from its top left corner and may leave it: -20 gives 80 and 400 gives 450. An
// unreadable text puts the ends back on the corners.
TEST(LightningInPreviewControlTest, ValuesPlaceBothHandlesSilently) {
    BoltScene s;
    EXPECT_EQ(QStringLiteral("0 1179869540|0 1179869540|100 1179869540|100 1179869540"),
              s.control->points().toString());
    ProtocolLog log(s.control);
    struct Case {
        QString text;
        QPointF origin, destination;
        bool unreadable;
    } cases[] = {
        {"10 1179869540|20 1179869540|50 1179869540|100 1179869540", {120, 90}, {200, 250}, false},
        {"5 1179870840|6 1179870840|-20 1179870840|400 1179870840", {105, 56}, {80, 450}, false},
        {"rubbish", {100, 50}, {300, 250}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        s.push(c.text);
        expectNear(c.origin, s.control->originHandle()->point());
        expectNear(c.destination, s.control->destinationHandle()->point());
        EXPECT_EQ(c.unreadable ? 1 : 0, log.unreadable.size());
        // Emptied so that each row counts only its own report.
        log.unreadable.clear();
    }
    EXPECT_EQ(s.window.preview, s.control->originHandle()->scene());
    // A push under another of the effect's keys must not move the handles from where the last row
    // left them.
    s.control->SetValueWithKey(LightningFilter::kThickness, QStringLiteral("7"));
    expectNear({100, 50}, s.control->originHandle()->point());
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(LightningInPreviewControlTest, DraggingAHandleOrTheLineGivesOneUndoStep) {
    for (double zoom : {0.5, 2.0}) {
        SCOPED_TRACE(zoom);
        BoltScene s;
        s.window.setZoom(zoom);
        s.push(QStringLiteral("10 1179869540|20 1179869540|50 1179869540|100 1179869540"));
        ProtocolLog log(s.control);

        // The origin handle, pressed on its centre and moved to (150, 100) in four steps.
        s.window.mouse(QEvent::MouseButtonPress, {120, 90});
        for (int i = 1; i <= 4; ++i)
            s.window.mouse(QEvent::MouseMove, QPointF(120, 90) + QPointF(30, 10) * i / 4.0, Qt::NoButton);
        s.window.mouse(QEvent::MouseButtonRelease, {150, 100}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(QStringLiteral("VVVVVU"), log.sequence());
        // The target (150, 100) is 50 units into the selection both ways, or 25 percent. The view
        // rounds to whole pixels, and a pixel is 1 / zoom scene units, so the tolerance widens as
        // the zoom falls.
        EXPECT_NEAR(25, s.control->points().startX.value, 0.5 + 1.0 / zoom);
        EXPECT_NEAR(25, s.control->points().startY.value, 0.5 + 1.0 / zoom);
        EXPECT_EQ(kLightningKey, log.lastKey);
        EXPECT_EQ(s.control->points().toString(), log.last.toString());
        log.clear();

        // The middle of the line drags the whole bolt; nothing is emitted until the release.
        const QPointF o = s.control->originHandle()->point(), d = s.control->destinationHandle()->point();
        const QPointF mid = (o + d) / 2;
        s.window.mouse(QEvent::MouseButtonPress, mid);
        EXPECT_TRUE(s.control->hovered());
        s.window.mouse(QEvent::MouseMove, mid + QPointF(5, -2), Qt::NoButton);
        s.window.mouse(QEvent::MouseMove, mid + QPointF(10, -5), Qt::NoButton);
        EXPECT_TRUE(log.events.isEmpty());
        s.window.mouse(QEvent::MouseButtonRelease, mid + QPointF(10, -5), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(QStringLiteral("VU"), log.sequence());
        // Both ends must shift by the same amount, to within one view pixel.
        expectNear(o + QPointF(10, -5), s.control->originHandle()->point(), 1.01 / zoom);
        expectNear(d + QPointF(10, -5), s.control->destinationHandle()->point(), 1.01 / zoom);
        // The point worked out from the value and the handle's own place must still agree after
        // the line drag.
        expectNear(s.control->originPoint(), s.control->originHandle()->point());
    }
}

// On the 200 unit selection 50 percent becomes 100 and 20 percent becomes 40, so the ends stay at
// (200, 90) and (250, 250). The window's signal reports one value change but no undo step.
TEST(LightningInPreviewControlTest, ScalingModeConvertsWithoutMovingTheEnds) {
    BoltScene s;
    s.push(QStringLiteral("50 1179869540|20 1179869540|75 1179869540|100 1179869540"));
    ProtocolLog log(s.control);
    emit s.window.ScalingModeChanged(ScaledValue::kFixed);
    EXPECT_EQ(QStringLiteral("V"), log.sequence());
    EXPECT_EQ(ScaledValue(ScaledValue::kFixed, 100), s.control->points().startX);
    EXPECT_EQ(ScaledValue::kFixed, s.control->points().startY.mode);
    EXPECT_NEAR(40, s.control->points().startY.value, 1e-5);
    expectNear({200, 90}, s.control->originPoint());
    expectNear({250, 250}, s.control->destinationPoint());
    // The window's own push of the mode converts again, silently, and changes nothing more.
    s.control->SetValueWithKey(keys::ScalingMode, ScaledValue::kFixed);
    EXPECT_EQ(ScaledValue(ScaledValue::kFixed, 100), s.control->points().startX);
    // Converting back turns 100 of 200 into 50 percent again, and the log still holds only the V
    // from the signal.
    s.control->SetValueWithKey(keys::ScalingMode, ScaledValue::kAdaptive);
    EXPECT_EQ(ScaledValue(ScaledValue::kAdaptive, 50), s.control->points().startX);
    EXPECT_EQ(QStringLiteral("V"), log.sequence());
}

TEST(LightningInPreviewControlTest, WithoutASelectionPercentagesAreOfTheImage) {
    // The render measures in the whole image when there is no selection: so must the drag.
    BoltScene s{Rect()};
    s.push(QStringLiteral("10 1179869540|10 1179869540|90 1179869540|90 1179869540"));
    expectNear({40, 30}, s.control->originHandle()->point());
    // Index 1 is the destination handle. Half of 400 and half of 300 give 50 percent on both axes.
    s.control->GrabPointReleased(1, {200, 150});
    EXPECT_EQ(ScaledValue(ScaledValue::kAdaptive, 50), s.control->points().endX);
    EXPECT_EQ(ScaledValue(ScaledValue::kAdaptive, 50), s.control->points().endY);
    emit s.window.ScalingModeChanged(ScaledValue::kFixed);
    EXPECT_EQ(ScaledValue(ScaledValue::kFixed, 200), s.control->points().endX);
}

TEST(LightningInPreviewControlTest, VisibleOnlyForItsEffectAndBandOfScreenWidth) {
    BoltScene s;
    s.push(QStringLiteral("50 1179869540|50 1179869540|50 1179869540|50 1179869540"));
    // Both ends on one point: the band runs across it, 14 screen pixels high.
    for (double zoom : {1.0, 4.0}) {
        s.window.setZoom(zoom);
        const double r = s.control->originHandle()->outerRadius();
        const QRectF band = s.control->boundingRect();
        // The height is constant on screen, so in scene units it shrinks with the zoom: 14 at zoom
        // 1, 3.5 at zoom 4.
        EXPECT_NEAR(14.0, band.height() * zoom, 1e-9);
        EXPECT_NEAR(2 * r, band.width(), 1e-9);
    }
    emit s.window.FilterModeChanged(fourCC("lusT"));
    EXPECT_FALSE(s.control->QGraphicsItem::isVisible());
    EXPECT_FALSE(s.control->originHandle()->isVisible());
    EXPECT_FALSE(s.control->destinationHandle()->isVisible());
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QImage blank = image;
    {
        // Painting is called directly, past the scene's own visibility check, and must leave the
        // image untouched for another effect. The block ends the painter before the images are
        // compared.
        QPainter painter(&image);
        s.control->paint(&painter, nullptr, nullptr);
    }
    EXPECT_EQ(blank, image);
    emit s.window.FilterModeChanged(LightningFilter::kCode);
    EXPECT_TRUE(s.control->destinationHandle()->isVisible());
    // Hiding the item itself, without a mode change, must take the handles along.
    s.control->QGraphicsItem::setVisible(false);
    EXPECT_FALSE(s.control->originHandle()->isVisible());
}

// The render's bolt runs between the points the handles show, after drags at two zooms.
TEST(LightningInPreviewControlTest, TheRenderedBoltEndsOnTheHandles) {
    for (Rect mask : {Rect(100, 50, 300, 250), Rect()})
        for (double zoom : {0.5, 3.0}) {
            SCOPED_TRACE(zoom);
            BoltScene s{mask};
            s.window.setZoom(zoom);
            s.push(parameterDefault(kLightningKey).toString());
            auto dragHandle = [&](InPreviewGrabPoint* p, QPointF to) {
                s.window.mouse(QEvent::MouseButtonPress, p->point());
                s.window.mouse(QEvent::MouseMove, to, Qt::NoButton);
                s.window.mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            };
            // Both targets lie outside the selection, so percentages below 0 and above 100 are
            // covered: x = 37 is (37 - 100) / 200, or -31.5 percent, and x = 333 is 116.5 percent.
            dragHandle(s.control->originHandle(), {37, 211});
            dragHandle(s.control->destinationHandle(), {333, 17});
            // Makes sure the drag took hold; otherwise the comparison below could pass on the
            // default points alone.
            ASSERT_NEAR(37, s.control->originHandle()->point().x(), 2 / zoom);
            ParameterMap map;
            map.insert(kLightningKey, s.control->points().toString());
            const Rect image(0, 0, 400, 300);
            // The render gets the same mask as the control, so an empty one must lead both to
            // measure in the whole image.
            const LightningSettings r = LightningSettings::read(map, mask, image, image);
            const QPointF o = s.control->originHandle()->point(), d = s.control->destinationHandle()->point();
            // The parameter text keeps six digits.
            EXPECT_NEAR(o.x(), r.start.x, 0.01);
            EXPECT_NEAR(o.y(), r.start.y, 0.01);
            EXPECT_NEAR(d.x(), r.end.x, 0.01);
            EXPECT_NEAR(d.y(), r.end.y, 0.01);
        }
}

} // namespace
} // namespace lustrane
