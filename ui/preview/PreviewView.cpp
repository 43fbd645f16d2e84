/*
 * Turns mouse, wheel and key input into zooming and panning of the preview scene. The scene holds
 * the zoom factor and the view's transform copies it, so a zoom goes through setZoom, then
 * rescale, then an update of the fit flag, and ends in geometryChanged. The lasting tool and the
 * one in force are kept apart, which lets a held key borrow a tool. With the zoom-in tool, a press
 * opens a rubber band, moves and repaints follow the mouse, and the release turns the band into a
 * zoom.
 */
#include "ui/preview/PreviewView.h"

#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "ui/common/UiResources.h"
#include "ui/common/UsageMaps.h"
#include "ui/preview/Preview.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace lustrane {

namespace {

QCursor zoomCursor(bool in) {
    const QPixmap image(in ? QStringLiteral(":/cursors/magnifying_glass_zoom_in_16_cursor.png")
                           : QStringLiteral(":/cursors/magnifying_glass_zoom_out_16_cursor.png"));
    // The hot spot (6, 5) is the pixel of the image that counts as the mouse position; without the
    // image a cross stands in.
    return image.isNull() ? QCursor(Qt::CrossCursor) : QCursor(image, 6, 5);
}

// The filter of the setting the scene shows.
int filterZoomMode(const Preview* scene) {
    // A missing scene, service or filter gives 0; the callers react to 3 by fitting the image to
    // the view.
    const GeneralFilter* general = scene ? scene->filterService() : nullptr;
    return general && general->filter() ? general->filter()->previewZoomMode() : 0;
}

} // namespace

// stepUp and stepDown rely on the descending order and repeat the end values 32 and 0.01 as
// literals, so a change at either end must be made there too.
const QList<double>& PreviewView::zoomSteps() {
    static const QList<double> steps = {32,     16,   12,     8,    7,      6,     5,     4,     3,
                                        2,      1,    0.6667, 0.5,  0.3333, 0.25,  0.167, 0.125, 0.0833,
                                        0.0625, 0.05, 0.04,   0.03, 0.02,   0.015, 0.01};
    return steps;
}

double PreviewView::stepUp(double z) {
    const QList<double>& steps = zoomSteps();
    // Searches from the smallest level up, so the first larger one is the nearest: 0.9 gives 1.
    // The loop leaves out index 0 because the final return covers it, and 32 stays 32.
    for (int i = steps.size() - 1; i >= 1; --i)
        if (steps[i] > z)
            return steps[i];
    return 32;
}

double PreviewView::stepDown(double z) {
    const QList<double>& steps = zoomSteps();
    // Searches from the largest level down, so 0.9 gives 0.6667 and 1 also gives 0.6667. At or
    // below 0.02 the result is 0.01.
    for (int i = 0; i + 1 < steps.size(); ++i)
        if (steps[i] < z)
            return steps[i];
    return 0.01;
}

double PreviewView::fitZoom(int viewWidth, int viewHeight, int labelHeight, double sceneWidth,
                            double sceneHeight) {
    // Starting at 1 means a small image is not enlarged. A view of 820 x 645 with a label of 20
    // and a scene of 1000 x 1200 gives 0.8 across and 0.5 down, so 0.5. A side of zero length is
    // skipped, which avoids dividing by it.
    double z = 1.0;
    if (sceneWidth > 0)
        z = std::min(z, (viewWidth - 20) / sceneWidth);
    if (sceneHeight > 0)
        z = std::min(z, (viewHeight - labelHeight - 25) / sceneHeight);
    return z;
}

PreviewView::PreviewView(IHostAdapter* hostAdapter, Preview* scene, QWidget* parent)
    : QGraphicsView(scene, parent), m_host(hostAdapter), m_scene(scene) {
    ensureUiResources();
    // Queued connections look argument types up by their written name, so both spellings are
    // registered.
    qRegisterMetaType<RedrawReason>("lustrane::RedrawReason");
    qRegisterMetaType<RedrawReason>("RedrawReason");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // Each update repaints the whole viewport, so the band that paintEvent draws over the scene
    // leaves no old lines behind.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    m_scene->ResetSceneForImage();
    if (filterZoomMode(m_scene) == 3) {
        m_fitMode = true;
        // The fit runs from the event loop after the constructor has returned, so it reads the
        // view's size at that time.
        QTimer::singleShot(1, this, &PreviewView::ZoomFit);
    }
    setFocusPolicy(Qt::NoFocus);
    // Runs only while a rubber band is open; each tick repaints the scene so that the dashes move
    // even when the mouse rests.
    connect(&m_antTimer, &QTimer::timeout, m_scene, [this] { m_scene->update(); });
    m_antClock.start();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
}

// Returns the filter's zoom mode to the caller. The fit for mode 3 is put off to the event loop,
// so the zoom may still be the old one on return.
int PreviewView::ResetForNewImage() {
    m_scene->ResetSceneForImage();
    const int m = filterZoomMode(m_scene);
    if (m == 3) {
        m_fitMode = true;
        QTimer::singleShot(1, this, &PreviewView::ZoomFit);
    }
    return m;
}

void PreviewView::rescale() {
    // scale() multiplies the present transform, so without the reset two calls at zoom 0.5 would
    // show 0.25.
    resetTransform();
    scale(m_scene->zoom(), m_scene->zoom());
}

void PreviewView::scrollBarsAsNeeded() {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PreviewView::ZoomIn() {
    countUiUsage(QStringLiteral("ZoomedIn"));
    // A refused zoom leaves the transform and fit mode alone and announces nothing.
    if (!m_scene->setZoom(stepUp(m_scene->zoom())))
        return;
    rescale();
    m_fitMode = false;
    emit geometryChanged(2);
}

void PreviewView::ZoomOut() {
    countUiUsage(QStringLiteral("ZoomedOut"));
    if (!m_scene->setZoom(stepDown(m_scene->zoom())))
        return;
    rescale();
    m_fitMode = false;
    emit geometryChanged(2);
}

void PreviewView::applyFit() {
    const QRectF r = m_scene->sceneRect();
    m_scene->setZoom(fitZoom(width(), height(), m_scene->labelSize().height(), r.width(), r.height()));
    rescale();
    m_scene->update(QRectF());
    // Set after rescale, because a scroll caused by the new transform passes through
    // scrollContentsBy, which clears the flag.
    m_fitMode = true;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    emit geometryChanged(2);
}

void PreviewView::ZoomFit() {
    applyFit();
}

void PreviewView::zoomToScale(double z) {
    m_scene->setZoom(z);
    rescale();
    m_scene->update(QRectF());
    m_fitMode = false;
    // applyFit hides the scroll bars; leaving fit mode brings them back for images larger than the
    // view.
    scrollBarsAsNeeded();
    emit geometryChanged(2);
}

void PreviewView::ZoomOneToOne() {
    zoomToScale(1.0);
}

void PreviewView::setZoomLevel(double zoom) {
    zoomToScale(zoom);
}

// P0 must be the top left corner and P1 must lie right of it and below it, since the differences
// are divisors. Both are in viewport pixels.
void PreviewView::ZoomInArea(QPoint P0, QPoint P1) {
    countUiUsage(QStringLiteral("ZoomedInArea"));
    // The corners are mapped before the zoom changes, since mapToScene uses the present transform.
    // An area of 200 x 300 scene units in a view of 800 x 600 gives 4 and 2; the smaller factor
    // keeps the whole area visible.
    const QPointF a = mapToScene(P0);
    const QPointF b = mapToScene(P1);
    const double z = std::min(width() / (b.x() - a.x()), height() / (b.y() - a.y()));
    m_scene->setZoom(z);
    rescale();
    centerOn((a + b) / 2);
    m_fitMode = false;
    scrollBarsAsNeeded();
    emit geometryChanged(2);
}

// Takes fractions of the scene size: 0.25 on a scene 1000 wide centres on x = 250. The scene's
// origin is not added, so the result fits a scene that starts at (0, 0).
void PreviewView::recenterView(double RelativeX, double RelativeY) {
    const QRectF r = m_scene->sceneRect();
    centerOn(RelativeX * r.width(), RelativeY * r.height());
}

void PreviewView::scrollContentsBy(int dx, int dy) {
    m_scene->setGeometryDirty();
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolling of any kind ends fit mode, including that caused by centerOn, so a later resize
    // keeps the chosen zoom.
    m_fitMode = false;
    emit geometryChanged(2);
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    if (m_fitMode)
        applyFit();
    emit geometryChanged(2);
    m_scene->setGeometryDirty();
    QGraphicsView::resizeEvent(event);
}

void PreviewView::wheelEvent(QWheelEvent* event) {
    // Wheel steps less than 200 ms apart form one burst and share the scene point found at its
    // start, so rounding in each step does not make the anchor drift.
    if (!m_lastWheelTime.isValid() || m_lastWheelTime.elapsed() > 200)
        m_wheelAnchor = mapToScene(mapFromGlobal(QCursor::pos()));
    m_lastWheelTime.start();
    const QPointF centre = mapToScene(QPoint((width() - 1) / 2, (height() - 1) / 2));
    const bool out = event->angleDelta().y() < 0;
    // The second factor is 1 / 0.9, so a step in undoes a step out.
    const bool changed = m_scene->setZoom(m_scene->zoom() * (out ? 0.9 : 1.1111111111111112));
    // Set before the early return, so the event goes on to the parent widget whether or not the
    // zoom changed.
    event->ignore();
    if (!changed)
        return;
    countUiUsage(out ? QStringLiteral("ZoomOutWheel") : QStringLiteral("ZoomInWheel"));
    rescale();
    const QPointF mouse = mapToScene(mapFromGlobal(QCursor::pos()));
    // Moves the centre so that the anchor lies under the mouse again. With the centre at 100 and
    // the anchor at 140, one step in puts the mouse over 136; centring on 100 - (136 - 140) = 104
    // brings it back to 140.
    centerOn(centre - (mouse - m_wheelAnchor));
    m_fitMode = false;
    scrollBarsAsNeeded();
    emit geometryChanged(2);
}

// The cursor is set after the drag mode because setDragMode changes the viewport's cursor itself
// on entering or leaving hand drag. With no tool both stay as they are.
void PreviewView::applyTool() {
    switch (m_currentTool) {
    case HandTool:
        setDragMode(QGraphicsView::ScrollHandDrag);
        viewport()->setCursor(Qt::OpenHandCursor);
        break;
    case ZoomInTool:
    case ZoomOutTool:
        setDragMode(QGraphicsView::NoDrag);
        viewport()->setCursor(zoomCursor(m_currentTool == ZoomInTool));
        break;
    case InPreviewTool:
        setDragMode(QGraphicsView::NoDrag);
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    default:
        break;
    }
}

void PreviewView::useHandDrag() {
    m_selectedTool = m_currentTool = HandTool;
    applyTool();
}

void PreviewView::useZoomTool() {
    m_selectedTool = m_currentTool = ZoomInTool;
    applyTool();
}

void PreviewView::useInPreviewTool() {
    m_selectedTool = m_currentTool = InPreviewTool;
    applyTool();
}

void PreviewView::spacePressed() {
    // Only the tool in force changes; the selected one is kept for spaceReleased to restore.
    m_currentTool = HandTool;
    applyTool();
}

void PreviewView::spaceReleased() {
    m_currentTool = m_selectedTool;
    applyTool();
}

void PreviewView::keyPressEvent(QKeyEvent* event) {
    // Over a scene item Control does not switch tools, so the item can still get Control clicks.
    // The flag comes from the last mouse move.
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat() && !m_itemUnderMouse)
        m_currentTool = ZoomInTool;
    else if (event->key() == Qt::Key_Alt && !event->isAutoRepeat())
        m_currentTool = ZoomOutTool;
    applyTool();
}

void PreviewView::keyReleaseEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Control || event->key() == Qt::Key_Alt) && !event->isAutoRepeat()) {
        if (m_selectedTool == HandTool || m_selectedTool == InPreviewTool || m_selectedTool == ZoomInTool)
            m_currentTool = m_selectedTool;
    }
    applyTool();
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (m_currentTool == ZoomInTool) {
            event->accept();
            m_rubberBandActive = true;
            m_dragStart = event->pos();
            m_dragEnd = m_dragStart;
            // A tick every 100 ms matches the pace at which paintEvent advances the dashes.
            m_antTimer.start(100);
            return;
        }
        if (m_currentTool == ZoomOutTool)
            return;
        if (m_selectedTool == InPreviewTool) {
            QGraphicsView::mousePressEvent(event);
            // The scene gets the press first. If an item took it, the original is not shown, so
            // working a control does not flip the picture.
            if (event->isAccepted() && itemAt(event->pos()))
                return;
            m_scene->setShowOriginal(true);
            return;
        }
        m_scene->setShowOriginal(true);
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (m_currentTool == ZoomInTool) {
        event->accept();
        return;
    }
    if (m_currentTool == ZoomOutTool)
        return;
    QGraphicsView::mousePressEvent(event);
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    m_itemUnderMouse = itemAt(event->pos()) != nullptr;
    if (m_itemUnderMouse && m_currentTool != HandTool) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    if (m_currentTool == ZoomInTool) {
        event->accept();
        if (m_rubberBandActive) {
            m_dragEnd = event->pos();
            const QPoint d = event->pos() - m_dragStart;
            // Up to 5 pixels either way still counts as a click, the same limit the release uses.
            if (std::abs(d.x()) > 5 || std::abs(d.y()) > 5)
                m_scene->update(QRectF());
        }
        return;
    }
    if (m_currentTool == ZoomOutTool)
        return;
    QGraphicsView::mouseMoveEvent(event);
}

// Accepts a drag in any direction and limits it to the picture. With the picture from x = 100 to
// 500, a drag from 450 back to 50 gives 100 to 450.
QRect PreviewView::rubberBand() const {
    const QRect picture = mapFromScene(m_scene->sceneRect()).boundingRect();
    const auto clampX = [&](int v) { return std::clamp(v, picture.left(), picture.right()); };
    const auto clampY = [&](int v) { return std::clamp(v, picture.top(), picture.bottom()); };
    const int x0 = clampX(std::min(m_dragStart.x(), m_dragEnd.x()));
    const int y0 = clampY(std::min(m_dragStart.y(), m_dragEnd.y()));
    const int x1 = clampX(std::max(m_dragStart.x(), m_dragEnd.x()));
    const int y1 = clampY(std::max(m_dragStart.y(), m_dragEnd.y()));
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
    // Looks at the buttons still held, so letting go of another button during a left drag does not
    // end the band.
    const bool leftUp = !(event->buttons() & Qt::LeftButton);
    if (leftUp) {
        if (m_currentTool != HandTool || m_selectedTool == HandTool)
            m_scene->setShowOriginal(false);
        m_scene->update(QRectF());
    }
    if (m_currentTool == ZoomInTool && leftUp && m_rubberBandActive) {
        event->accept();
        m_rubberBandActive = false;
        m_antTimer.stop();
        m_dragEnd = event->pos();
        const QRect band = rubberBand();
        // One long side is enough. A band 40 wide and 0 high divides by zero for the height, which
        // gives infinity, and min then takes the width's factor.
        if (band.right() - band.left() > 5 || band.bottom() - band.top() > 5) {
            countUiUsage(QStringLiteral("ZoomedInArea"));
            const QPointF a = mapToScene(band.topLeft());
            const QPointF b = mapToScene(band.bottomRight());
            m_scene->setZoom(std::min(width() / (b.x() - a.x()), height() / (b.y() - a.y())));
            rescale();
            centerOn((a + b) / 2);
            m_fitMode = false;
            scrollBarsAsNeeded();
        } else {
            // Mapped before rescale, while the pixel still belongs to the old zoom. The centring
            // below happens even when the zoom is already at its limit.
            const QPointF p = mapToScene(band.topLeft());
            countUiUsage(QStringLiteral("ZoomedIn"));
            if (m_scene->setZoom(stepUp(m_scene->zoom()))) {
                rescale();
                m_fitMode = false;
                emit geometryChanged(2);
            }
            centerOn(p);
        }
        emit geometryChanged(2);
        m_scene->update(QRectF());
        applyTool();
        return;
    }
    if (m_currentTool == ZoomOutTool && leftUp) {
        const QPointF p = mapToScene(event->pos());
        countUiUsage(QStringLiteral("ZoomedOut"));
        if (m_scene->setZoom(stepDown(m_scene->zoom()))) {
            rescale();
            m_fitMode = false;
            emit geometryChanged(2);
        }
        centerOn(p);
        emit geometryChanged(2);
        applyTool();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click here instead of to mousePressEvent; dropping it
    // means it opens no new band.
    if (m_currentTool == ZoomInTool || m_currentTool == ZoomOutTool)
        return;
    QGraphicsView::mouseDoubleClickEvent(event);
}

void PreviewView::paintEvent(QPaintEvent* event) {
    QGraphicsView::paintEvent(event);
    if (!m_rubberBandActive)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QBrush(Qt::black), 0, Qt::CustomDashLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setDashPattern({4, 4});
    const qint64 now = m_antClock.elapsed();
    // Mouse moves also cause repaints, so the clock limits the dashes to one step per 100 ms. The
    // phase wraps at 8, the length of one dash and gap, so the wrap shows no jump.
    if (now >= m_nextAntStep) {
        m_antPhase = (m_antPhase + 1) % 8;
        m_nextAntStep = now + 100;
    }
    m_dragEnd = mapFromGlobal(QCursor::pos());
    const QRect r = rubberBand();
    const QLine sides[] = {QLine(r.topLeft(), r.topRight()), QLine(r.bottomLeft(), r.bottomRight()),
                           QLine(r.topLeft(), r.bottomLeft()), QLine(r.topRight(), r.bottomRight())};
    // The offsets differ by 4, one dash length, so white dashes fill the gaps between black ones
    // and the band shows on light and dark pictures.
    for (const auto& [colour, offset] : {std::pair<Qt::GlobalColor, int>{Qt::black, 7}, {Qt::white, 11}}) {
        pen.setColor(colour);
        pen.setDashOffset(offset - m_antPhase);
        painter.setPen(pen);
        for (const QLine& side : sides)
            painter.drawLine(side);
    }
}

void PreviewView::contextMenuEvent(QContextMenuEvent*) {
    // The menu is borrowed through setContextMenu and not deleted here; until one is set, the
    // event does nothing.
    if (m_contextMenu)
        m_contextMenu->exec(QCursor::pos());
}

void PreviewView::dragEnterEvent(QDragEnterEvent* event) {
    // Without an accepted enter event Qt delivers no drop, so data without URLs is turned away
    // here.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PreviewView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PreviewView::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasUrls())
        emit droppedData(event->mimeData()->urls());
}

void PreviewView::enterEvent(QEvent* event) {
    // The event lives only while this handler runs, so receivers need a direct connection and must
    // not keep the pointer.
    emit previewEntered(event);
}

void PreviewView::leaveEvent(QEvent* event) {
    emit previewLeft(event);
}

} // namespace lustrane
