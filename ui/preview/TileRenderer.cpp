/*
 * Schedules the two tiles so that a new setting replaces the running passes instead of queueing
 * behind them. Step1 stores the setting in m_request, cancels what runs and starts a pass at once
 * if both tiles are idle; otherwise a timer asks again until they are. With progressive preview
 * the low-resolution pass leads, and its completion posts the full-resolution one. SetView belongs
 * before Step1, as it hands the tiles their geometry and decides whether the preview is
 * progressive.
 */
#include "ui/preview/TileRenderer.h"

#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "image/RenderException.h"
#include "render/IHostAdapter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <new>

namespace lustrane {

TileRenderer::TileRenderer(IHostAdapter* host, GeneralFilter* general, QObject* parent)
    : QObject(parent), m_host(host), m_general(general), m_lowRes(host, general, 3.0, 1),
      m_fullRes(host, general, 1.0, 5) {
    connect(&m_lowRes, &PreviewTile::processDone, this, &TileRenderer::LowResProcessingDone);
    connect(&m_fullRes, &PreviewTile::processDone, this, &TileRenderer::FullResProcessingDone);
    for (PreviewTile* tile : {&m_lowRes, &m_fullRes}) {
        connect(tile, &PreviewTile::renderingError, this, &TileRenderer::processError);
        connect(tile, &PreviewTile::forcePipelineRerun, this, &TileRenderer::forwardRerunRequest);
    }
    // This timer repeats, so a full-resolution pass that finds a tile busy is tried every 5 ms
    // until startFullRes stops it. The low-resolution timer is single-shot; ProcessLowRes arms it
    // again.
    m_retryTimer.setInterval(5);
    connect(&m_retryTimer, &QTimer::timeout, this, &TileRenderer::ProcessFullRes);
    m_lowResTimer.setSingleShot(true);
    m_lowResTimer.setInterval(20);
    connect(&m_lowResTimer, &QTimer::timeout, this, &TileRenderer::ProcessLowRes);
}

QPoint TileRenderer::SetView(QPoint& offset, const QRectF& exposedRect, const QRectF& sceneRect,
                             const QRectF& viewport, double zoom) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    const GeneralFilter* general = m_general;
    if (general && general->filter())
        settings.beginGroup(general->filter()->shortName());
    // From zoom 2 upwards only the full-resolution tile renders, whatever the stored setting of
    // the filter says.
    m_progressive = settings.value(QStringLiteral("Use Progressive Preview"), true).toBool() && zoom < 2.0;

    const QRectF visible = exposedRect.intersected(sceneRect);
    const QSize out = general ? general->outputSize() : QSize();
    // Rounded to the nearest pixel and never below 1: an output 1001 wide at zoom 0.5 gives 501,
    // and a missing output gives 1.
    const int zw = std::max(1, static_cast<int>(std::floor(out.width() * zoom + 0.5)));
    const int zh = std::max(1, static_cast<int>(std::floor(out.height() * zoom + 0.5)));

    const int vw = static_cast<int>(viewport.width());
    const int vh = static_cast<int>(viewport.height());
    int left = 0, top = 0, width = zw, height = zh;
    // An axis that fits is shown whole and centred: a width of 500 in a viewport of 800 gives an
    // offset of 150. A longer one starts at 0 and is cut to the exposed part.
    if (zw <= vw) {
        offset.setX((vw - zw) / 2);
    } else {
        offset.setX(0);
        left = static_cast<int>(std::floor(visible.x() * zoom + 0.5));
        width = static_cast<int>(visible.width() * zoom);
    }
    if (zh <= vh) {
        offset.setY((vh - zh) / 2);
    } else {
        offset.setY(0);
        top = static_cast<int>(std::floor(visible.y() * zoom + 0.5));
        height = static_cast<int>(visible.height() * zoom);
    }
    const QRectF viewRect(left, top, width, height);

    cancelBoth();
    m_fullResStopwatch.stop();
    m_fullResStopwatch.reset();
    m_lowRes.setView(visible, viewRect, QSize(zw, zh), zoom);
    m_fullRes.setView(visible, viewRect, QSize(zw, zh), zoom);
    return offset;
}

void TileRenderer::cancelBoth() {
    m_lowRes.cancel();
    m_fullRes.cancel();
}

template <class F> void TileRenderer::reportingFailures(F&& step) {
    // Timer slots report as the scene's step slot does; nothing leaves them.
    try {
        step();
    } catch (const PreviewErrorException& e) {
        emit renderingError(e);
    } catch (const std::bad_alloc&) {
        emit renderingError(PreviewErrorException(kResultOutOfMemory));
    } catch (...) {
    }
}

void TileRenderer::startFullRes() {
    m_retryTimer.stop();
    m_fullResStopwatch.stop();
    m_fullResStopwatch.reset();
    m_fullRes.updateInput();
    // The stopwatch starts after updateInput, so IsFullResSlow measures the pass and not the
    // preparation of its input.
    m_fullResStopwatch.start();
    m_fullRes.startProcessing(m_request);
}

void TileRenderer::startLowRes() {
    // Cleared before the pass starts, because LowResProcessingDone posts the full-resolution pass
    // only when no low-resolution one is pending.
    m_lowResPending = false;
    m_lowRes.updateInput();
    m_lowRes.startProcessing(m_request);
    emit newPixmapAvailable();
}

void TileRenderer::Step1() {
    Step1(m_general ? m_ownSnapshots.of(m_general->currentParameters()) : nullptr);
}

void TileRenderer::Step1(const SettingSnapshotPtr& setting) {
    // Set before anything is cancelled, so that superseded compares a pass that ends from here on
    // with the new setting.
    m_request = setting;
    if (!m_progressive) {
        m_lowResPending = false;
        m_lowResTimer.stop();
        if (eitherRunning()) {
            cancelBoth();
            m_retryTimer.start(5);
        } else {
            startFullRes();
        }
        return;
    }
    // While this is set ProcessFullRes returns early, so a full-resolution start already posted
    // cannot overtake this request.
    m_lowResPending = true;
    m_retryTimer.stop();
    // A pass with the old parameters is never shown: both tiles stop.
    cancelBoth();
    if (eitherRunning()) {
        m_lowResTimer.start(20);
    } else {
        startLowRes();
    }
}

void TileRenderer::Step2() {}

void TileRenderer::processError(PreviewErrorException e) {
    emit renderingError(e);
}

void TileRenderer::forwardRerunRequest() {
    emit forcePipelineRerun();
}

void TileRenderer::ProcessLowRes() {
    if (!m_lowResPending)
        return;
    reportingFailures([this] {
        m_retryTimer.stop();
        cancelBoth();
        if (eitherRunning()) {
            m_lowResTimer.start(20);
            return;
        }
        startLowRes();
    });
}

void TileRenderer::ProcessFullRes() {
    reportingFailures([this] {
        if (m_lowResPending)
            return; // a newer low-resolution pass goes first
        if (eitherRunning()) {
            // Only the full-resolution tile is cancelled; a low-resolution pass may finish, and
            // the retry timer comes back for this one.
            m_fullRes.cancel();
            if (!m_retryTimer.isActive())
                m_retryTimer.start(5);
            return;
        }
        startFullRes();
    });
}

bool TileRenderer::superseded(PreviewTile& tile) {
    // With a request of version 7, a pass of version 6 is set aside and one of version 7 is kept.
    // Without a request nothing counts as superseded.
    if (!m_request || tile.passVersion() >= m_request->version)
        return false;
    // A pass of an older setting is never shown; the newest one follows it.
    tile.setResultStale(true);
    return true;
}

void TileRenderer::LowResProcessingDone() {
    if (superseded(m_lowRes))
        return;
    if (m_progressive)
        m_fullRes.setResultStale(true);
    emit newPixmapAvailable();
    // Posted rather than called, so that the full-resolution pass starts from the event loop and
    // not inside the tile's signal.
    if (!m_lowResPending)
        QTimer::singleShot(0, this, &TileRenderer::ProcessFullRes);
}

void TileRenderer::FullResProcessingDone() {
    if (superseded(m_fullRes))
        return;
    m_fullResStopwatch.stop();
    emit FullResCompleted();
    emit newPixmapAvailable();
}

QPixmap* TileRenderer::ResultPixmap(QPoint screenPos) {
    if (!m_fullRes.resultStale())
        return m_fullRes.resultPixmap(screenPos);
    if (m_progressive && !m_lowRes.resultStale())
        return m_lowRes.resultPixmap(screenPos);
    // In progressive mode the full-resolution tile has its input updated only when its pass
    // starts; until then the low-resolution tile supplies the original.
    return m_fullRes.inputDirty() ? m_lowRes.originalPixmap(screenPos) : m_fullRes.originalPixmap(screenPos);
}

QPixmap* TileRenderer::BeforePixmap(QPoint screenPos) {
    return m_fullRes.inputDirty() ? m_lowRes.originalPixmap(screenPos) : m_fullRes.originalPixmap(screenPos);
}

QPixmap* TileRenderer::OriginalPixmap(QPoint screenPos) {
    return m_fullRes.originalPixmap(screenPos);
}

bool TileRenderer::IsFullResSlow() const {
    return m_fullRes.isRunning() && m_fullResStopwatch.elapsedMs() > 1000;
}

double TileRenderer::FullResProgress() const {
    return m_fullRes.isRunning() ? m_fullRes.passProgress() : 0.0;
}

void TileRenderer::Abort() {
    m_lowResPending = false;
    m_lowResTimer.stop();
    m_retryTimer.stop();
    cancelBoth();
    m_fullResStopwatch.stop();
    m_fullResStopwatch.reset();
}

void TileRenderer::AbortAndWait() {
    Abort();
    // Events of the tiles end their passes; a nested wait would only spin.
    if (m_waiting)
        return;
    m_waiting = true;
    QElapsedTimer clock;
    clock.start();
    // User input is left out so that no click or key is handled in the middle of the wait. After
    // kAbortWaitMs the loop gives up, and a tile may then still be running.
    while (eitherRunning() && clock.elapsed() < kAbortWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    m_waiting = false;
}

} // namespace lustrane
