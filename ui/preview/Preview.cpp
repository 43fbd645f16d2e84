/*
 * Paints the preview scene: the result or the original, an optional before half, a soft shadow,
 * the file name and a progress bar. m_renderer works in two steps; its newPixmapAvailable signal
 * leads to a repaint, in which drawBackground() fetches the pixmaps. The first paint after a
 * geometry change hands the view to the renderer, so both render steps wait until a background has
 * been painted. A reported failure in a step or a paint is latched, which stops background
 * painting until the setting or the geometry changes, and is shown in one message box at a time.
 */
#include "ui/preview/Preview.h"

#include "app/FileNameCodec.h"
#include "filter/GeneralFilter.h"
#include "filter/ProductNames.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "render/IHostAdapter.h"
#include "ui/common/StyleHelpers.h"
#include "ui/common/UsageMaps.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QMessageBox>
#include <QPainter>

#include <cmath>
#include <new>

namespace lustrane {

Preview::Preview(QObject* parent, IHostAdapter* hostAdapter, GeneralFilter* general)
    : QGraphicsScene(parent), m_host(hostAdapter), m_general(general), m_renderer(hostAdapter, general) {
    const QSize out = outputSize();
    setSceneRect(0, 0, out.width(), out.height());
    ResetSceneForImage();
    connect(&m_renderer, &TileRenderer::newPixmapAvailable, this, [this] { repaint(); });
    connect(&m_renderer, &TileRenderer::renderingError, this, &Preview::showError);
    connect(&m_renderer, &TileRenderer::FullResCompleted, this, &Preview::allDone);
    connect(&m_renderer, &TileRenderer::forcePipelineRerun, this, &Preview::forwardRerunRequest);
    // Runs from RunFilterStep2() to allDone() and keeps the progress bar moving.
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &Preview::updateProgress);

    const QImage shadow = shadowSource();
    // The shadow is cut into four corners of 12 by 12 and four strips one pixel thick. A QRect
    // made from two points includes both, so 0 to 11 is 12 pixels.
    m_shadowTopLeft = shadow.copy(QRect(QPoint(0, 0), QPoint(11, 11)));
    m_shadowTopRight = shadow.copy(QRect(QPoint(12, 0), QPoint(23, 11)));
    m_shadowBottomLeft = shadow.copy(QRect(QPoint(0, 12), QPoint(11, 23)));
    m_shadowBottomRight = shadow.copy(QRect(QPoint(12, 12), QPoint(23, 23)));
    m_shadowLeft = shadow.copy(QRect(QPoint(0, 12), QPoint(11, 12)));
    m_shadowTop = shadow.copy(QRect(QPoint(12, 0), QPoint(12, 11)));
    m_shadowRight = shadow.copy(QRect(QPoint(12, 12), QPoint(23, 12)));
    m_shadowBottom = shadow.copy(QRect(QPoint(12, 12), QPoint(12, 23)));
}

void Preview::setSettingSource(SettingSource source) {
    m_settingSource = std::move(source);
}

// Without a source the filter's current parameters are wrapped, or an empty map when there is no
// filter. drawBackground() compares the version to notice a changed setting.
SettingSnapshotPtr Preview::currentSetting() {
    if (m_settingSource)
        return m_settingSource();
    return m_ownSnapshots.of(m_general ? m_general->currentParameters() : ParameterMap());
}

// Without a filter the size is invalid, -1 by -1, so code that divides by a side tests it for more
// than 0 first.
QSize Preview::outputSize() const {
    return m_general ? m_general->outputSize() : QSize();
}

Preview::~Preview() {
    m_progressTimer.stop();
    m_renderer.Abort();
}

// Blurs a 6 by 6 square of alpha 64 in the middle of 24 by 24 clear pixels; the 9 pixels around it
// are room for the blur to fade.
QImage Preview::shadowSource() {
    Image<uchar> square(PixelFormat::rgb(true), Rect(0, 0, 24, 24));
    square.fillRect(0, square.bounds());
    for (int y = 9; y < 15; ++y)
        for (int x = 9; x < 15; ++x)
            square.pixelPtr(x, y)[3] = 64;
    // Premultiplied before the blur, so that the edge fades to clear black.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            uchar* p = square.pixelPtr(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uchar>((p[c] * p[3] + 127) / 255);
        }
    recursiveGaussianBlurImage8(square, std::nextafter(1.8, 0.0), neverAborted(), false, nullptr, 0.0, 1.0);
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 24; ++y) {
        uchar* d = image.scanLine(y);
        for (int x = 0; x < 24; ++x) {
            const uchar* s = square.pixelPtr(x, y);
            // This format lies in memory as blue, green, red, alpha on little-endian machines, so
            // red and blue change places.
            d[4 * x + 0] = s[2];
            d[4 * x + 1] = s[1];
            d[4 * x + 2] = s[0];
            d[4 * x + 3] = s[3];
        }
    }
    return image;
}

bool Preview::imagePresent() const {
    return m_host && m_host->imageCount() != 0 && m_host->currentImageIndex() != -1;
}

// Clamps the zoom, then raises it so that neither side is drawn under 3 pixels: a scene 100 wide
// at 0.01 would be 1 pixel, so the zoom becomes 0.03. The height test can only raise it further,
// so the width stays large enough. Returns false when the clamped value is the present zoom.
bool Preview::setZoom(double z) {
    z = std::clamp(z, 0.01, 32.0);
    if (z == m_zoom)
        return false;
    m_zoom = z;
    const QRectF r = sceneRect();
    if (r.width() > 0 && m_zoom * r.width() < 3)
        m_zoom = 3 / r.width();
    if (r.height() > 0 && m_zoom * r.height() < 3)
        m_zoom = 3 / r.height();
    m_geometryDirty = true;
    emit CurrentZoomChanged(m_zoom);
    return true;
}

// Clearing m_backgroundPainted makes the render steps wait for a paint of the new image, and
// clearing the latch gives it a try after an earlier failure. The label is measured here so that
// each paint can test whether it fits.
void Preview::ResetSceneForImage() {
    const QSize out = outputSize();
    setSceneRect(0, 0, out.width(), out.height());
    m_geometryDirty = true;
    m_backgroundPainted = false;
    m_errorLatched = false;
    m_labelFont = QFont(font().family(), 10);
    m_labelText = m_host ? fileNameForDisplay(m_host->currentImageName()) : QString();
    m_labelSize =
        m_labelText.isEmpty() ? QSize(0, 0) : QFontMetrics(m_labelFont).size(Qt::TextSingleLine, m_labelText);
    repaint();
}

bool Preview::WaitForRenderingToStop() {
    m_renderer.AbortAndWait();
    return true;
}

void Preview::GeometryHasChanged() {
    m_geometryDirty = true;
}

// Keeps exceptions from a step out of Qt's event handling, and lets drawBackground() reset
// m_painting afterwards. Lack of memory is reported as a preview error; unknown exceptions are
// dropped without a message.
template <class F> void Preview::reportingFailures(F&& step) {
    try {
        step();
    } catch (const PreviewErrorException& e) {
        latchError(e);
    } catch (const std::bad_alloc&) {
        latchError(PreviewErrorException(kResultOutOfMemory));
    } catch (...) {
    }
}

void Preview::latchError(const PreviewErrorException& e) {
    m_errorLatched = true;
    // A paint that threw leaves this flag set, and drawBackground() would take it for a new
    // geometry and release the latch at once.
    m_geometryDirty = false;
    showError(e);
}

void Preview::RunFilterStep1() {
    if (!imagePresent())
        return;
    // The renderer gets its view from paintBackground(), so without a paint this asks for one and
    // tries again after 1 ms.
    if (!m_backgroundPainted) {
        repaint();
        QTimer::singleShot(1, this, &Preview::RunFilterStep1);
        return;
    }
    m_progress = 0;
    // Gives drawForeground() a chance to show the bar if the rendering is slow by then.
    QTimer::singleShot(100, this, [this] { repaint(); });
    reportingFailures([this] { m_renderer.Step1(currentSetting()); });
}

void Preview::RunFilterStep2() {
    if (!m_host || m_host->imageCount() == 0)
        return;
    if (!m_backgroundPainted) {
        repaint();
        // The retry begins with step 1 again, not with this method.
        QTimer::singleShot(1, this, &Preview::RunFilterStep1);
        return;
    }
    m_progressTimer.start();
    reportingFailures([this] { m_renderer.Step2(); });
}

void Preview::abortRendering() {
    m_renderer.Abort();
}

void Preview::setSplitMode(SPLITMODE newMode) {
    m_splitMode = newMode;
    repaint();
}

void Preview::showError(PreviewErrorException e) {
    // Boxes open after the paint or step that found the error, one at a time.
    if (m_errorBoxShowing || m_errorQueued)
        return;
    m_errorQueued = true;
    m_queuedError = e;
    QTimer::singleShot(0, this, &Preview::showNextError);
}

void Preview::showNextError() {
    m_errorQueued = false;
    // exec() runs an event loop of its own, so more errors can arrive while the box is open;
    // showError() drops them.
    m_errorBoxShowing = true;
    QMessageBox box(QMessageBox::Critical, ProductNames::messageBoxTitle(), m_queuedError.message(),
                    QMessageBox::Ok, QApplication::focusWidget());
    box.setObjectName(QStringLiteral("PreviewErrorBox"));
    box.exec();
    countUiUsage(QStringLiteral("PreviewErrorDisplayed"));
    m_errorBoxShowing = false;
}

void Preview::setShowOriginal(bool Original) {
    m_showOriginal = Original;
    repaint();
}

// A shown bar is repainted once as full, after which drawForeground() takes it away.
void Preview::allDone() {
    m_progress = 1.0;
    m_progressTimer.stop();
    if (m_progressShown)
        repaint();
    emit PreviewProcessingDone();
}

void Preview::forwardRerunRequest() {
    emit forcePipelineRerun();
}

void Preview::updateProgress() {
    if (m_renderer.IsFullResSlow() || m_progressShown)
        repaint();
}

void Preview::drawBackground(QPainter* painter, const QRectF& exposed) {
    // m_painting turns away a paint that arrives while another one is still under way.
    if (m_zoom == 0.0 || m_painting)
        return;
    if (!imagePresent()) {
        m_geometryDirty = false;
        m_backgroundPainted = true;
        painter->fillRect(exposed, Qt::white);
        return;
    }
    // The same failing work and its message would otherwise come back with each paint.
    if (m_errorLatched) {
        if (m_geometryDirty || !m_general || currentSetting()->version != m_lastVersion)
            m_errorLatched = false;
        else
            return;
    }
    m_painting = true;
    reportingFailures([&] { paintBackground(painter, exposed); });
    m_painting = false;
}

void Preview::paintBackground(QPainter* painter, const QRectF& exposed) {
    // Noted before the drawing can throw, so that a latched error belongs to this version.
    if (m_general)
        m_lastVersion = currentSetting()->version;
    QGraphicsView* view = views().isEmpty() ? nullptr : views().first();
    const int W = view ? view->viewport()->width() : int(sceneRect().width() * m_zoom);
    const int H = view ? view->viewport()->height() : int(sceneRect().height() * m_zoom);
    // Tiles still running were started for the old view, so a rerun is requested. SetView() has to
    // come before the pixmaps are fetched. The flag stays set until the end, where it also
    // triggers CurrentRectangleChanged().
    if (m_geometryDirty) {
        const QSize out = outputSize();
        setSceneRect(0, 0, out.width(), out.height());
        if (m_renderer.lowResTile().isRunning() || m_renderer.fullResTile().isRunning())
            emit m_renderer.forcePipelineRerun();
        m_renderer.SetView(m_imageOrigin, exposed, sceneRect(), QRectF(0, 0, W, H), m_zoom);
        m_backgroundPainted = true;
    }
    painter->save();
    // From here on coordinates are viewport pixels, not scene units.
    painter->resetTransform();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(140, 140, 140));
    painter->drawRect(QRect(QPoint(0, 0), QPoint(W - 1, H - 1)));

    const bool alpha = m_host->pixelFormat(nullptr).hasAlpha;
    QBrush backdrop;
    if (alpha)
        transparencyBackgroundBrush(backdrop);

    const int x = m_imageOrigin.x();
    const int y = m_imageOrigin.y();
    QPixmap* pixmap = nullptr;
    if (m_showOriginal) {
        pixmap = m_renderer.OriginalPixmap(QPoint(x, y));
    } else {
        const QPoint screen = view ? view->viewport()->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
        pixmap = m_renderer.ResultPixmap(screen);
    }
    int bottom = y;
    if (pixmap && !pixmap->isNull()) {
        if (alpha)
            painter->fillRect(QRect(x, y, pixmap->width(), pixmap->height()), backdrop);
        painter->drawPixmap(x, y, *pixmap);
        drawShadow(painter, x, y, pixmap->width(), pixmap->height());
        bottom = y + pixmap->height();
    }

    if (m_splitMode != NO_SPLIT) {
        QPixmap* before = m_renderer.BeforePixmap(QPoint(x, y));
        if (before && !before->isNull()) {
            const int wp = before->width();
            const int hp = before->height();
            QRect part;
            QLine divider;
            // part is the half of the before picture laid over the result. The lower and right
            // halves take what the others leave, so odd sizes lose nothing: with hp = 101 the
            // halves are rows 0 to 49 and 50 to 100.
            switch (m_splitMode) {
            case HORIZONTAL:
                part = QRect(0, 0, wp, hp / 2);
                divider = QLine(x, y + hp / 2, x + wp, y + hp / 2);
                break;
            case VERTICAL:
                part = QRect(0, 0, wp / 2, hp);
                divider = QLine(x + wp / 2, y, x + wp / 2, y + hp);
                break;
            case HORIZONTAL_BA:
                part = QRect(0, hp / 2, wp, hp - hp / 2);
                divider = QLine(x, y + hp / 2, x + wp, y + hp / 2);
                break;
            default:
                part = QRect(wp / 2, 0, wp - wp / 2, hp);
                divider = QLine(x + wp / 2, y, x + wp / 2, y + hp);
                break;
            }
            const QRect target = part.translated(x, y);
            if (alpha)
                painter->fillRect(target, backdrop);
            painter->drawPixmap(target, *before, part);
            painter->setPen(QPen(Qt::gray, 1));
            painter->drawLine(divider);
        }
    }

    // The name is drawn only if it fits under the picture: with H = 400 and a label 16 high,
    // bottom may be at most 383.
    if (bottom <= H - 1 - m_labelSize.height() && !m_labelText.isEmpty()) {
        painter->setFont(m_labelFont);
        painter->setPen(Qt::black);
        painter->drawText(QRect(QPoint(0, H - 1 - m_labelSize.height()), QPoint(W - 1, H - 1)),
                          Qt::AlignHCenter | Qt::AlignTop, m_labelText);
    }
    painter->restore();

    if (m_geometryDirty) {
        const Rect bounds = m_host->currentImageBounds();
        const QSize out = outputSize();
        // The scene is measured in output pixels, the signal in image pixels. With an image 4000
        // wide and an output of 2000, sx is 2, and an exposed x of 100 and width of 200 become 200
        // and 400.
        const double sx = out.width() > 0 ? double(bounds.width()) / out.width() : 1.0;
        const double sy = out.height() > 0 ? double(bounds.height()) / out.height() : 1.0;
        const QRectF r = exposed.intersected(sceneRect());
        emit CurrentRectangleChanged(QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy));
    }
    m_geometryDirty = false;
}

// The pieces lie just outside the picture, 12 pixels deep on each side, so they do not darken it.
void Preview::drawShadow(QPainter* painter, int x, int y, int w, int h) const {
    painter->drawImage(x - m_shadowTopLeft.width(), y - m_shadowTopLeft.height(), m_shadowTopLeft);
    painter->drawImage(x + w, y - m_shadowTopRight.height(), m_shadowTopRight);
    painter->drawImage(x - m_shadowBottomLeft.width(), y + h, m_shadowBottomLeft);
    painter->drawImage(x + w, y + h, m_shadowBottomRight);
    // The edges are one pixel across: stretching them draws the same as one draw per row or column.
    painter->drawImage(QRect(x - m_shadowLeft.width(), y, m_shadowLeft.width(), h), m_shadowLeft);
    painter->drawImage(QRect(x + w, y, m_shadowRight.width(), h), m_shadowRight);
    painter->drawImage(QRect(x, y - m_shadowTop.height(), w, m_shadowTop.height()), m_shadowTop);
    painter->drawImage(QRect(x, y + h, w, m_shadowBottom.height()), m_shadowBottom);
}

// The bar appears once the full rendering counts as slow, and m_progressShown remembers it. When
// the rendering is no longer slow, the bar is drawn one last time with the stored progress, and a
// repaint 100 ms later clears it.
void Preview::drawForeground(QPainter* painter, const QRectF&) {
    const bool slow = m_renderer.IsFullResSlow();
    if (slow || m_progressShown) {
        m_progressShown = true;
        painter->save();
        painter->resetTransform();
        if (slow)
            m_progress = m_renderer.FullResProgress();
        painter->setRenderHint(QPainter::Antialiasing, true);
        QGraphicsView* view = views().isEmpty() ? nullptr : views().first();
        const int W = view ? view->viewport()->width() : 0;
        const int H = view ? view->viewport()->height() : 0;
        // In a viewport of 1000 by 500 the bar is 200 by 10 at (400, 450) and r is 3, so half
        // progress fills 97 of the inner 194 pixels. The minimum of 2 keeps it visible in a low
        // view.
        const int h = std::max(2, int(0.02 * H));
        const int top = int(0.9 * H);
        const int left = int(0.4 * W);
        const int w = int(0.2 * W);
        const int r = int(0.33 * h);
        painter->setBrush(Qt::black);
        painter->setPen(QPen(Qt::black, 1));
        painter->drawRoundedRect(QRectF(left, top, w, h), r, r, Qt::AbsoluteSize);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::gray);
        painter->drawRect(QRect(left + r, top + r, int((w - 2 * r) * m_progress), h - 2 * r));
        painter->restore();
    }
    if (!slow && m_progressShown) {
        m_progressShown = false;
        QTimer::singleShot(100, this, [this] { repaint(); });
    }
}

} // namespace lustrane
