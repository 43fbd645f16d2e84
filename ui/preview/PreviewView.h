#pragma once

#include "ui/preview/SplitMode.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <QUrl>

class QMenu;

namespace lustrane {

class IHostAdapter;
class Preview;

// The view of the preview scene: zoom by fixed steps, to fit, to 100 %, to a
// dragged area, by the wheel around the mouse and to a typed level; panning
// with the hand tool or the space bar; pressing shows the original. Every change
// of what is visible is announced by geometryChanged(2).
class PreviewView : public QGraphicsView {
    Q_OBJECT
public:
    // Tool codes: 0 none, 1 hand, 2 zoom in, 3 zoom out, 4 in-preview controls.
    enum PreviewTool { NoTool = 0, HandTool = 1, ZoomInTool = 2, ZoomOutTool = 3, InPreviewTool = 4 };

    PreviewView(IHostAdapter* hostAdapter, Preview* scene, QWidget* parent = nullptr);

    int ResetForNewImage();
    void setContextMenu(QMenu* menu) { m_contextMenu = menu; }
    bool fitMode() const { return m_fitMode; }
    int currentTool() const { return m_currentTool; }
    int selectedTool() const { return m_selectedTool; }
    Preview* preview() const { return m_scene; }

    // The fixed zoom levels, largest first.
    static const QList<double>& zoomSteps();
    static double stepUp(double z);
    static double stepDown(double z);
    // min(1, (W - 20) / sw, (H - L - 25) / sh).
    static double fitZoom(int viewWidth, int viewHeight, int labelHeight, double sceneWidth,
                          double sceneHeight);

signals:
    void geometryChanged(lustrane::RedrawReason reason);
    void droppedData(QList<QUrl> urls);
    void previewEntered(QEvent* event);
    void previewLeft(QEvent* event);

public slots:
    void ZoomIn();
    void ZoomOut();
    void ZoomFit();
    void ZoomOneToOne();
    void ZoomInArea(QPoint P0, QPoint P1);
    void recenterView(double RelativeX, double RelativeY);
    void useHandDrag();
    void useZoomTool();
    void useInPreviewTool();
    void setZoomLevel(double zoom);
    void spacePressed();
    void spaceReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void rescale();
    void applyFit();
    void applyTool();
    void scrollBarsAsNeeded();
    QRect rubberBand() const;
    void zoomToScale(double z);

    IHostAdapter* m_host;
    Preview* m_scene;
    QElapsedTimer m_lastWheelTime;
    QPointF m_wheelAnchor;
    QPoint m_dragStart;
    QPoint m_dragEnd;
    bool m_rubberBandActive = false;
    int m_selectedTool = NoTool;
    int m_currentTool = NoTool;
    QMenu* m_contextMenu = nullptr;
    QTimer m_antTimer;
    int m_antPhase = 0;
    QElapsedTimer m_antClock;
    qint64 m_nextAntStep = -100;
    bool m_fitMode = false;
    bool m_itemUnderMouse = false;
};

} // namespace lustrane
