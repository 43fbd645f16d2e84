/*
 * Checks that the preview handles of four effects appear only for the current effect and the
 * filtered picture, and that dragging one changes its parameter in a single undo step. The handles
 * are looked up in the preview scene by the effect code they carry, and the drag sends mouse
 * events to them through the scene. Both tests go through the same table of effects in one window,
 * switching the effect by its parameter.
 */
#include "tests/ui/panels/InPreviewPanelsTestSupport.h"

#include "effects/lightning/LightningFilter.h"
#include "effects/motiontrail/MotionTrailFilter.h"
#include "effects/shadow/ShadowFilter.h"
#include "effects/star/StarFilter.h"
#include "ui/inpreview/InPreviewFramework.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/preview/Preview.h"

#include <QAbstractButton>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

using namespace lustrane;
using namespace lustrane::test;

namespace {

struct Effect {
    std::int32_t code;
    // The handle control is looked up under this key, and a drag must change the value stored
    // there.
    std::int32_t key;
    const char* setting;
};

const Effect kEffects[] = {
    {LightningFilter::kCode, LightningFilter::kPoints, "Lightning"},
    {MotionTrailFilter::kCode, MotionTrailFilter::kInPreview, "Motion Trail"},
    {ShadowFilter::kCode, ShadowFilter::kInPreview, "Shadow"},
    {StarFilter::kCode, StarFilter::kPlacement, "Star"},
};

class InPreviewHandles : public InPreviewPanelFixture {
protected:
    // The handle control's item and every grab point of the scene that belongs to it.
    InPreviewGrabPoint* firstHandle(const Effect& e) {
        // QGraphicsScene::items() lists the topmost item first, so this gives the topmost visible
        // handle of the effect, or null when none shows.
        for (QGraphicsItem* item : window->previewScene()->items())
            if (auto* p = dynamic_cast<InPreviewGrabPoint*>(item))
                if (p->activateHelper().activeMode() == e.code && p->isVisible())
                    return p;
        return nullptr;
    }
    // Press, three moves and a release on the handle, as the preview hands them over.
    void drag(InPreviewGrabPoint* handle, QPointF by) {
        const QPointF from = handle->point();
        const auto send = [&](QEvent::Type type, QPointF at) {
            // A bare event carries no position or button, so both are filled in as Qt reports
            // them: a move has no causing button but the left one held, and a release names the
            // left button with none held any more.
            QGraphicsSceneMouseEvent event(type);
            event.setScenePos(at);
            event.setPos(at);
            event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
            event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
            window->previewScene()->sendEvent(handle, &event);
        };
        send(QEvent::GraphicsSceneMousePress, from);
        // With by = (-60, 45) the moves land at offsets (-20, 15), (-40, 30) and (-60, 45), so the
        // release comes where the last move ended.
        for (int i = 1; i <= 3; ++i)
            send(QEvent::GraphicsSceneMouseMove, from + by * i / 3.0);
        send(QEvent::GraphicsSceneMouseRelease, from + by);
    }
    std::vector<bool> shown(const Effect& e) {
        // The first entry is the control's own item, and one true follows for each visible handle.
        // A result of {false} therefore means that nothing of the effect shows, while two handles
        // give three entries.
        auto* c = control<InPreviewParameterControl>(e.code, e.key);
        std::vector<bool> on{c && static_cast<QGraphicsItem*>(c)->isVisible()};
        for (QGraphicsItem* item : window->previewScene()->items())
            if (auto* p = dynamic_cast<InPreviewGrabPoint*>(item))
                if (p->activateHelper().activeMode() == e.code && p->isVisible())
                    on.push_back(true);
        return on;
    }
};

// Each effect's handles show while it is current with the in-preview tool on and the result
// showing; the tool comes on by itself when the effect does.
TEST_F(InPreviewHandles, ShownOnlyForTheirEffectAndTheFilteredPicture) {
    openWith("Brick Wall");
    for (const Effect& e : kEffects) {
        SCOPED_TRACE(e.setting);
        change(keys::FilterMode, e.code);
        EXPECT_TRUE(window->inPreviewButton()->isChecked()) << "the tool follows the effect";
        const std::vector<bool> on = shown(e);
        ASSERT_GE(on.size(), 2u) << "the item and at least one handle";
        EXPECT_TRUE(on.front());
        for (const Effect& other : kEffects)
            if (other.code != e.code) {
                EXPECT_EQ(shown(other), std::vector<bool>{false}) << other.setting;
            }
        window->originalPressed();
        EXPECT_EQ(shown(e), std::vector<bool>{false}) << "the original showing";
        window->originalReleased();
        EXPECT_EQ(shown(e), on);
    }
    // This code is not in the table, so the handles of all four effects must be gone.
    change(keys::FilterMode, fourCC("lubW"));
    for (const Effect& e : kEffects)
        EXPECT_EQ(shown(e), std::vector<bool>{false}) << e.setting;
}

// A drag of a handle is one undo step, and undoing it puts the handle back.
TEST_F(InPreviewHandles, ADragIsOneUndoStep) {
    openWith("Brick Wall");
    for (const Effect& e : kEffects) {
        SCOPED_TRACE(e.setting);
        change(keys::FilterMode, e.code);
        // The change of effect is recorded before the steps are counted, so the count and the undo
        // below concern the drag alone.
        window->AddStepToUndoStack();
        InPreviewGrabPoint* handle = firstHandle(e);
        ASSERT_TRUE(handle);
        const QPointF before = handle->point();
        const QVariant value = general->currentParameters().value(e.key);
        const int steps = window->undoSteps().size();
        drag(handle, QPointF(-60, 45));
        EXPECT_EQ(window->undoSteps().size(), steps + 1);
        EXPECT_NE(general->currentParameters().value(e.key), value);
        EXPECT_NE(handle->point(), before);
        window->Undo();
        EXPECT_EQ(general->currentParameters().value(e.key), value);
        EXPECT_EQ(handle->point(), before);
    }
}

} // namespace
