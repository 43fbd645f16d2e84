#pragma once

#include "ControlsTestSupport.h"

#include "render/IHostAdapter.h"
#include "ui/preview/Preview.h"

#include <QGraphicsView>
#include <QMouseEvent>
#include <QPointF>

#include <gtest/gtest.h>

namespace lustrane::test {

// What the in-preview items need of the main window: its two mode signals and the preview
// scene, shown at a zoom by a plain view.
class FakeFilterWindow : public QObject {
    Q_OBJECT
public:
    FakeFilterWindow(IHostAdapter* host, GeneralFilter* general) {
        preview = new Preview(this, host, general);
        view = new QGraphicsView(preview);
        view->setFrameStyle(0);
        view->resize(500, 400);
        setZoom(1.0);
    }
    ~FakeFilterWindow() override { delete view; }
    void setZoom(double z) {
        preview->setZoom(z);
        view->resetTransform();
        view->scale(preview->zoom(), preview->zoom());
    }
    // A mouse event at a scene point, through the view as a pointer would send it.
    void mouse(QEvent::Type type, QPointF scene, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons held = Qt::LeftButton) {
        const QPoint at = view->mapFromScene(scene);
        mouseAtView(type, at, button, held);
    }
    void mouseAtView(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                     Qt::MouseButtons held = Qt::LeftButton) {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }

    Preview* preview = nullptr;
    QGraphicsView* view = nullptr;

signals:
    void FilterModeChanged(int new_mode);
    void ScalingModeChanged(int new_scaling);
};

// A handle's place, to within eps in each direction.
inline void expectNear(QPointF want, QPointF got, double eps = 1e-3) {
    EXPECT_NEAR(want.x(), got.x(), eps);
    EXPECT_NEAR(want.y(), got.y(), eps);
}

} // namespace lustrane::test
