/*
 * Draws the current image small, with a rectangle for the part in view, and renders previews of
 * presets at that size. buildPicture reads the image from the host and keeps a copy without colour
 * correction, from which serveQueue renders; finished previews and failures are remembered by
 * preset path. The queue, the running flag and the abort flag are shared by all instances, and a
 * run fills the cache of the instance whose timer started it. Runs start from zero timers on the
 * main thread, and a generation count lets a run notice that the image changed during a render.
 */
#include "ui/preview/ThumbnailWidget.h"

#include "filter/FilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/PresetReaders.h"
#include "filter/ProductNames.h"
#include "image/Pixel.h"
#include "image/PixelOperations.h"
#include "render/IHostAdapter.h"
#include "render/delegates/ProgressAbortDelegate.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "ui/common/StyleHelpers.h"
#include "ui/common/UsageMaps.h"
#include "ui/preview/HostImageReadDepth.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace lustrane {

namespace {

// A picture over pixels that someone else holds: the picture keeps them alive
// for as long as it (or a copy of it) exists.
template <class Owner>
std::shared_ptr<QImage> wrapPixels(const std::shared_ptr<Owner>& owner, uchar* data, int w, int h,
                                   int bytesPerLine, QImage::Format format) {
    // The heap copy of the pointer is what holds the pixels. QImage calls the cleanup function
    // when the last image sharing the data goes, which deletes the copy and releases the owner.
    auto* keep = new std::shared_ptr<Owner>(owner);
    return std::make_shared<QImage>(
        data, w, h, bytesPerLine, format, [](void* p) { delete static_cast<std::shared_ptr<Owner>*>(p); },
        keep);
}

// Shared by every navigator: the preset paths waiting for a preview, served
// from the front, and whether a run serves them now. Main thread only.
QStringList g_renderQueue;
// Keeps runs from nesting, and tells NewImage and ClearRenderQueue whether there is a render to
// abort.
bool g_renderingPresets = false;
// Read by the render threads of the preview under way.
std::atomic<bool> g_abortPreview{false};

// Gives the render access to the shared abort flag, so any instance can stop the preview under
// way; progress is dropped.
class PreviewAbort : public ProgressAbortDelegate {
public:
    bool isAborted() override { return g_abortPreview.load(); }
    void setProgress(double) override {}
    void setOverallProgress(double) override {}
};

// Owns nothing, so the buffer must outlive the render request that holds the view.
std::shared_ptr<VTImageBuffer> viewOf(VTImageBuffer& buffer) {
    return std::shared_ptr<VTImageBuffer>(&buffer, [](VTImageBuffer*) {});
}

} // namespace

QStringList ThumbnailWidget::renderQueue() {
    return g_renderQueue;
}

bool ThumbnailWidget::renderingPresets() {
    return g_renderingPresets;
}

// Returns true when a run is still under way. The run is then only asked to stop: it ends once its
// current render returns and it finds the queue empty.
bool ThumbnailWidget::ClearRenderQueue() {
    g_renderQueue.clear();
    if (g_renderingPresets)
        g_abortPreview = true;
    return g_renderingPresets;
}

// The pointer belongs to the cache: do not keep it across calls that render again or change the
// image. Null means no preview is ready.
const QImage* ThumbnailWidget::preview(const QString& path) const {
    const auto it = m_previewCache.constFind(path);
    return it == m_previewCache.constEnd() ? nullptr : it->get();
}

ThumbnailWidget::ThumbnailWidget(IHostAdapter* hostAdapter, GeneralFilter* general, int side)
    : QFrame(nullptr), m_host(hostAdapter), m_general(general) {
    // Equal minimum and maximum sizes keep the widget square, which paintEvent relies on when it
    // refuses a picture that is not square.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMinimumSize(side, side);
    setMaximumSize(side, side);
}

void ThumbnailWidget::NewImage() {
    m_waitingForImage = false;
    g_renderQueue.clear();
    m_previewCache.clear();
    m_previewFailures.clear();
    // serveQueue compares this number before and after a render and drops a preview made from the
    // old image.
    ++m_pictureGeneration;
    // The preview under way belongs to the old picture: stop it.
    if (g_renderingPresets)
        g_abortPreview = true;
    buildOrWait();
}

void ThumbnailWidget::buildOrWait() {
    // Without an image paintEvent does not try again by itself; a call of NewImage clears the flag
    // and does.
    if (!m_host || m_host->imageCount() == 0 || m_host->currentImageIndex() == -1) {
        m_waitingForImage = true;
        return;
    }
    // Set before the build, so a failed build is not repeated at every paint.
    m_hasPicture = true;
    try {
        buildPicture();
        m_pictureFailed = false;
    } catch (const std::bad_alloc&) {
        m_pictureFailed = true;
        showMemoryError();
    } catch (...) {
    }
    update();
}

void ThumbnailWidget::buildPicture() {
    const QRect contents = contentsRect();
    const Rect canvasRect(0, 0, contents.right() - contents.left(), contents.bottom() - contents.top());
    // Kept for setCurrentRectangle, which converts image coordinates to widget coordinates with
    // it.
    m_imageBounds = m_host->currentImageBounds();
    const int W = m_imageBounds.width();
    const int H = m_imageBounds.height();
    const PixelFormat format = m_host->pixelFormat(nullptr);
    m_canvas = std::make_shared<Image<uchar>>(format, canvasRect);
    m_sourceCanvas = std::make_shared<Image<uchar>>(format, canvasRect);

    if (!m_host->imageIDs().isEmpty()) {
        Pixel<uchar> grey(m_canvas->format);
        // The same opaque grey as in renderPreview, so the margins do not change when a preview
        // replaces the picture.
        grey.setColorSamples(41);
        if (m_canvas->format.hasAlpha)
            *grey.alphaSample() = 255;
        m_canvas->fillWithPixel(grey);

        const int cw = canvasRect.width();
        const int ch = canvasRect.height();
        VTResult read = kResultDone;
        // An image that fits is shown at its own size; only a larger one is shrunk, by the side
        // that needs it more. For 4000 x 3000 on a canvas of 200 x 200, m is max(20, 15) = 20 and
        // the picture becomes 200 x 150.
        if (cw < W || ch < H) {
            const double m = std::max(double(W) / cw, double(H) / ch);
            const int w = std::max(1, std::min(static_cast<int>(W / m), cw));
            const int h = std::max(1, std::min(static_cast<int>(H / m), ch));
            m_picture = std::make_shared<Image<uchar>>(format, Rect(0, 0, w, h));
            HostImageReadScope scope;
            read = m_host->readScaledInputPixels(m_picture->buffer, IntSize{w, h});
        } else {
            m_picture = std::make_shared<Image<uchar>>(format, m_imageBounds);
            HostImageReadScope scope;
            read = m_host->readScaledImage(*m_picture, IntSize{W, H}, true);
        }
        const int pw = m_picture->width();
        const int ph = m_picture->height();
        Rect placed = m_picture->bounds();
        // Centres the picture on the canvas: 200 x 150 on 200 x 200 goes to (0, 25). Subtracting
        // placed.left and placed.top also covers image bounds that do not start at zero.
        placed.translate(IntPoint{(cw - pw) / 2 - placed.left, (ch - ph) / 2 - placed.top});
        // Moves no pixels. It only gives them canvas coordinates, so that the copy below lands in
        // the right place.
        m_picture->buffer.bounds = placed;
        m_pictureRect = QRect(QPoint(placed.left, placed.top), QPoint(placed.right, placed.bottom));
        // Until setCurrentRectangle is called, the rectangle covers the whole picture.
        m_navigatorRect =
            QRectF(m_pictureRect.left(), m_pictureRect.top(), m_pictureRect.width(), m_pictureRect.height());
        // A failed read leaves the grey canvas, never what the buffer happened to hold.
        if (read == kResultDone)
            copyFromInRect(*m_canvas, *m_picture, placed);
        // Must come before the colour correction below: previews are rendered from this copy and
        // corrected on their own in displayForm, so corrected pixels here would be corrected
        // twice.
        m_sourceCanvas->copyOverlapFrom(*m_canvas);

        const int mode = format.mode;
        // These formats cannot be shown as three-byte RGB, so the host writes them as four bytes
        // per pixel into a buffer of their own.
        if (format.hasAlpha || mode == PixelFormat::kModeCMYK || mode == PixelFormat::kModeGray) {
            m_displayBuffer = std::make_shared<std::vector<uchar>>(std::size_t(cw) * 4 * std::size_t(ch));
            m_host->colorCorrectForDisplay(*m_canvas, nullptr, m_displayBuffer->data());
            m_basePicture =
                wrapPixels(m_displayBuffer, m_displayBuffer->data(), cw, ch, 4 * cw, QImage::Format_ARGB32);
        } else {
            m_host->colorCorrectForDisplay(*m_canvas, nullptr, nullptr);
            // Shares the pixels of m_canvas, and keeps the canvas alive even when the member is
            // replaced by a later build.
            m_basePicture = wrapPixels(m_canvas, m_canvas->buffer.data, cw, ch, m_canvas->buffer.rowBytes,
                                       QImage::Format_RGB888);
        }
    }
    m_displayedPicture = m_basePicture;
    if (!m_shownPath.isEmpty())
        setToolTip(QString());
    // Cleared so that ShowThisSetting with the same path as before is not taken for a repeat and
    // ignored.
    m_shownPath.clear();
}

// Turns a finished canvas into a picture for the screen, choosing the format as buildPicture does.
// The canvas is passed to the colour correction as it is, so the caller should not use its pixels
// as source data afterwards.
std::shared_ptr<QImage> ThumbnailWidget::displayForm(Image<uchar>& canvas) {
    const int cw = canvas.width();
    const int ch = canvas.height();
    const PixelFormat& format = canvas.format;
    std::shared_ptr<QImage> picture;
    if (format.hasAlpha || format.mode == PixelFormat::kModeCMYK || format.mode == PixelFormat::kModeGray) {
        auto buffer = std::make_shared<std::vector<uchar>>(std::size_t(cw) * 4 * std::size_t(ch));
        m_host->colorCorrectForDisplay(canvas, nullptr, buffer->data());
        picture = wrapPixels(buffer, buffer->data(), cw, ch, 4 * cw, QImage::Format_ARGB32);
    } else {
        m_host->colorCorrectForDisplay(canvas, nullptr, nullptr);
        // This image does not hold the pixels; the canvas belongs to the caller and lasts until
        // the copy below is made.
        picture = std::make_shared<QImage>(canvas.buffer.data, cw, ch, canvas.buffer.rowBytes,
                                           QImage::Format_RGB888);
    }
    // A copy of its own, no longer tied to the canvas or the buffer.
    return std::make_shared<QImage>(picture->copy());
}

// Set m_shownPath before calling: the tooltip is looked up by it, and comes out empty for a path
// without a failure.
void ThumbnailWidget::showPicture(const std::shared_ptr<QImage>& picture) {
    m_displayedPicture = picture ? picture : m_basePicture;
    setToolTip(m_previewFailures.value(m_shownPath));
    update();
}

void ThumbnailWidget::RevertToNeutral() {
    m_shownPath.clear();
    showPicture(m_basePicture);
}

// Looks for the preview in the cache, then among the failures, and queues the path only when
// neither knows it. Until the render is done the picture shown before stays, and serveQueue swaps
// it if the path is still the shown one.
void ThumbnailWidget::ShowThisSetting(QString path) {
    if (path == m_shownPath)
        return;
    m_shownPath = path;
    if (path.isEmpty()) {
        showPicture(m_basePicture);
        return;
    }
    const auto cached = m_previewCache.constFind(path);
    if (cached != m_previewCache.constEnd()) {
        showPicture(*cached);
        return;
    }
    if (m_previewFailures.contains(path)) {
        showPicture(m_basePicture);
        return;
    }
    // Goes to the front, ahead of the paths queued by PreRenderTheseSettings. Should the path also
    // wait further back, serveQueue skips it there once it is cached.
    g_renderQueue.prepend(path);
    scheduleRun();
}

void ThumbnailWidget::PreRenderTheseSettings(QStringList path) {
    g_renderQueue.append(path);
    scheduleRun();
}

// Replaces the whole queue, including waiting paths that are not in the list. Forgetting both
// results is needed, as serveQueue skips any path that has one. An empty list just clears the
// queue.
void ThumbnailWidget::ReRenderTheseSettings(QStringList path) {
    g_renderQueue.clear();
    for (const QString& p : path) {
        m_previewCache.remove(p);
        m_previewFailures.remove(p);
    }
    if (path.isEmpty())
        return;
    g_renderQueue.append(path);
    scheduleRun();
}

void ThumbnailWidget::ReRenderCachedSettings() {
    QStringList collected;
    // Paths already waiting keep their place and are not added again. Failures are left alone, so
    // presets that could not be read are not tried again.
    for (auto it = m_previewCache.constBegin(); it != m_previewCache.constEnd(); ++it)
        if (!g_renderQueue.contains(it.key(), Qt::CaseSensitive))
            collected << it.key();
    if (collected.isEmpty())
        return;
    m_previewCache.clear();
    g_renderQueue.append(collected);
    scheduleRun();
}

// The zero timer lets the caller return before rendering starts. During a run no timer is needed,
// because its loop looks at the queue again after each preset.
void ThumbnailWidget::scheduleRun() {
    if (!g_renderingPresets)
        QTimer::singleShot(0, this, &ThumbnailWidget::RunRendering);
}

void ThumbnailWidget::RunRendering() {
    // Without a picture the paths stay in the queue; a later request schedules a run again.
    if (!m_picture || !m_sourceCanvas || g_renderingPresets)
        return;
    g_renderingPresets = true;
    try {
        serveQueue();
    } catch (const std::bad_alloc&) {
        // No preview then, and the queue waits for the next request.
    } catch (...) {
    }
    // Reached after an exception too, since both handlers swallow it. Otherwise no instance could
    // start a run again.
    g_renderingPresets = false;
    g_abortPreview = false;
}

void ThumbnailWidget::serveQueue() {
    const std::shared_ptr<Filter> filter = createFilter(0);
    if (!filter)
        return;
    const PixelFormat format = m_host->pixelFormat(nullptr);
    // The picture in its own coordinates, from (0, 0).
    const Rect placed = m_picture->bounds();
    Image<uchar> source(format, placed);
    // Cuts the picture out of the canvas without the grey margins. The copy needs canvas
    // coordinates, so the bounds move to (0, 0) only afterwards.
    copyFromInRect(source, *m_sourceCanvas, placed);
    Image<uchar> output(format, placed);
    const IntPoint toOrigin{-placed.left, -placed.top};
    source.buffer.bounds.translate(toOrigin);
    output.buffer.bounds.translate(toOrigin);

    while (!g_renderQueue.isEmpty()) {
        const QString path = g_renderQueue.takeFirst();
        if (m_previewCache.contains(path) || m_previewFailures.contains(path))
            continue;
        const int generation = m_pictureGeneration;
        QString failure;
        std::shared_ptr<QImage> picture = renderPreview(path, filter, source, output, failure);
        // A new picture came while it rendered: the preview is of the old one.
        if (generation != m_pictureGeneration)
            return;
        // Only a preset that cannot be read sets failure. It is remembered, so the path is skipped
        // until ReRenderTheseSettings or NewImage forgets it.
        if (!failure.isEmpty()) {
            m_previewFailures.insert(path, failure);
            if (path == m_shownPath)
                showPicture(m_basePicture);
            continue;
        }
        // The render did not finish, for instance after an abort. Nothing is remembered, so a
        // later request can try the path again.
        if (!picture)
            continue;
        m_previewCache.insert(path, picture);
        // By now another preset may be the shown one; the preview then just waits in the cache.
        if (path == m_shownPath)
            showPicture(picture);
    }
}

std::shared_ptr<QImage> ThumbnailWidget::renderPreview(const QString& path,
                                                       const std::shared_ptr<Filter>& filter,
                                                       const Image<uchar>& source, Image<uchar>& output,
                                                       QString& failure) {
    // The preset is read on top of the current parameters, in a copy, so the filter's own settings
    // do not change.
    ParameterMap parameters = m_general ? m_general->currentParameters() : ParameterMap();
    bool changed = false;
    if (!readPresetFileHook(path, parameters, changed)) {
        failure = tr("The preset \"%1\" cannot be read, so it has no preview.").arg(path);
        return nullptr;
    }
    // The output is reused from preset to preset, so the previous result must be overwritten
    // first.
    output.copyOverlapFrom(source);
    const Rect bounds = source.bounds();
    const Rect imageBounds = m_host->currentImageBounds();
    // Preview pixels per image pixel: a picture 200 wide of an image 4000 wide gives 0.05.
    const double scale = double(bounds.width()) / std::max(1, imageBounds.width());
    // The request takes a writable view, but the render must only read it: the same source serves
    // every later preset of the run.
    Image<uchar>& input = const_cast<Image<uchar>&>(source);
    PreviewAbort abort;
    // Clears an abort left from an earlier preset, which would otherwise stop this one at once.
    g_abortPreview = false;
    const RenderRequest request(nullptr, &abort, filter, scale, true, parameters,
                                m_host->hasTransparencyMask(), m_host->isBatchCapable(), source.format,
                                imageBounds, m_host->currentMaskRect(), m_host->currentWholeImageBounds(), 0,
                                3, viewOf(input.buffer), viewOf(output.buffer), nullptr, nullptr, bounds,
                                bounds);
    if (finalRender(request) != kResultDone || !m_sourceCanvas)
        return nullptr;

    Pixel<uchar> grey(source.format);
    grey.setColorSamples(41);
    if (source.format.hasAlpha)
        *grey.alphaSample() = 255;
    Image<uchar> canvas(m_host->pixelFormat(nullptr), m_sourceCanvas->bounds());
    canvas.fillWithPixel(grey);
    const Rect placed = m_picture->bounds();
    // Moves the result to its place on the canvas for the copy and back again, because the next
    // preset expects the output at (0, 0).
    output.buffer.bounds.translate(IntPoint{placed.left, placed.top});
    canvas.copyOverlapFrom(output);
    output.buffer.bounds.translate(IntPoint{-placed.left, -placed.top});
    return displayForm(canvas);
}

void ThumbnailWidget::showMemoryError() {
    // Shown after the paint or slot that failed, and only once while it is up.
    if (m_errorPending)
        return;
    m_errorPending = true;
    // With this as context, the timer is dropped if the widget is destroyed before it fires.
    QTimer::singleShot(0, this, [this] {
        QMessageBox box(QMessageBox::Critical, ProductNames::messageBoxTitle(),
                        tr("The filter ran out of available memory while rendering the preview image."),
                        QMessageBox::Ok, QApplication::focusWidget());
        box.exec();
        m_errorPending = false;
        update();
    });
}

// Takes the visible part in image pixels. With a picture 200 wide for an image 4000 wide, sx is
// 0.05, so x = 1000 and width = 2000 become 50 and 100, plus the offsets of picture and frame.
void ThumbnailWidget::setCurrentRectangle(QRectF Footprint) {
    const double sx = double(m_pictureRect.right() - m_pictureRect.left() + 1) /
                      std::max(1, m_imageBounds.right - m_imageBounds.left);
    const double sy = double(m_pictureRect.bottom() - m_pictureRect.top() + 1) /
                      std::max(1, m_imageBounds.bottom - m_imageBounds.top);
    const QRect contents = contentsRect();
    const double x = Footprint.x() * sx + m_pictureRect.left() + contents.left();
    const double y = Footprint.y() * sy + m_pictureRect.top() + contents.top();
    double w = Footprint.width() * sx;
    double h = Footprint.height() * sy;
    // Written as a negation so that NaN ends up as an empty rectangle too.
    if (!(w > 0 && h > 0))
        w = h = 0;
    // qFuzzyCompare does not work when one value is zero, so exact equality is tested first.
    const auto same = [](double a, double b) { return a == b || qFuzzyCompare(a, b); };
    if (same(x, m_navigatorRect.x()) && same(y, m_navigatorRect.y()) && same(w, m_navigatorRect.width()) &&
        same(h, m_navigatorRect.height()))
        return;
    m_navigatorRect = QRectF(x, y, w, h);
    QTimer::singleShot(0, this, qOverload<>(&QWidget::update));
}

void ThumbnailWidget::mousePressEvent(QMouseEvent* event) {
    press(event);
}
void ThumbnailWidget::mouseMoveEvent(QMouseEvent* event) {
    press(event);
}

void ThumbnailWidget::press(QMouseEvent* event) {
    // Serves moves as well as presses, so it checks the held buttons; for a move, button() names
    // none.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    event->accept();
    // An empty rectangle means that no picture has been placed yet, and there is nothing to
    // measure against.
    if (m_pictureRect.right() < m_pictureRect.left())
        return;
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    const int cx = (m_pictureRect.left() + m_pictureRect.right()) / 2;
    const int cy = (m_pictureRect.top() + m_pictureRect.bottom()) / 2;
    // The position as a fraction of the picture. With left 0 and right 199 the centre is 99, so x
    // = 149 gives 50 / 200 + 0.5 = 0.75. A drag beyond the edge stays at 0 or 1.
    const double rx =
        std::clamp(double(x - cx) / (m_pictureRect.right() - m_pictureRect.left() + 1) + 0.5, 0.0, 1.0);
    const double ry =
        std::clamp(double(y - cy) / (m_pictureRect.bottom() - m_pictureRect.top() + 1) + 0.5, 0.0, 1.0);
    // A drag that stays at the same fraction, as beyond a corner, sends no further signal.
    if (!(rx == m_lastRelativeX) || !(ry == m_lastRelativeY)) {
        emit viewRecentered(rx, ry);
        countUiUsage(QStringLiteral("NavigatorUsed"));
    }
    m_lastRelativeX = rx;
    m_lastRelativeY = ry;
}

void ThumbnailWidget::paintEvent(QPaintEvent* event) {
    // While the depth is not zero, the paint is put off to a later turn of the event loop.
    if (hostImageReadDepth() != 0) {
        QTimer::singleShot(0, this, qOverload<>(&QWidget::update));
        return;
    }
    HostImageReadScope scope;
    if (!m_hasPicture) {
        // The first paint builds the picture; without an image only an explicit NewImage tries again.
        if (!m_pictureFailed && !m_waitingForImage) {
            // The build does not draw; the update asks for another paint, which then finds the
            // picture.
            buildOrWait();
            if (m_hasPicture)
                update();
        }
        return;
    }
    if (!m_basePicture || m_basePicture->width() != m_basePicture->height())
        return;
    const QRect contents = contentsRect();
    // One pixel inside the contents, so that the outline is not cut off at the border.
    const QRectF allowed(contents.left() + 1, contents.top() + 1, contents.width() - 2,
                         contents.height() - 2);
    const auto clampX = [&](double v) {
        return std::clamp(v, allowed.left(), allowed.left() + allowed.width());
    };
    const auto clampY = [&](double v) {
        return std::clamp(v, allowed.top(), allowed.top() + allowed.height());
    };
    QRectF r;
    // The order matters: setX keeps the right edge and so changes the width, which is therefore
    // set afterwards. With contents from 0 and 200 wide, a rectangle at -20 of width 100 becomes
    // left 1 and width 79.
    r.setX(clampX(m_navigatorRect.x()));
    r.setWidth(clampX(m_navigatorRect.x() + m_navigatorRect.width()) - r.x());
    r.setY(clampY(m_navigatorRect.y()));
    r.setHeight(clampY(m_navigatorRect.y() + m_navigatorRect.height()) - r.y());
    if (!contents.contains(r.toAlignedRect()))
        return;
    {
        // Lives in its own block so that it ends before QFrame::paintEvent opens a painter on the
        // same widget.
        QPainter painter(this);
        QBrush backdrop;
        transparencyBackgroundBrush(backdrop);
        painter.fillRect(contents, backdrop);
        painter.drawImage(QRectF(contents), *m_displayedPicture, QRectF(m_displayedPicture->rect()));
        // A dark line just inside the white one keeps the rectangle visible on both light and dark
        // pictures.
        painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
        painter.drawRect(QRectF(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2));
        painter.setPen(QPen(QColor(255, 255, 255, 255), 1));
        painter.drawRect(r);
        if (m_previewFailures.contains(m_shownPath)) {
            // The preset has no preview: a warning mark, the reason in the tooltip.
            const QRectF mark(contents.right() - 22, contents.top() + 6, 16, 16);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(200, 40, 30));
            painter.drawEllipse(mark);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawLine(QPointF(mark.center().x(), mark.top() + 3),
                             QPointF(mark.center().x(), mark.top() + 10));
            painter.drawPoint(QPointF(mark.center().x(), mark.bottom() - 3));
        }
    }
    QFrame::paintEvent(event);
}

} // namespace lustrane
