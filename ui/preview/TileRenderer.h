#pragma once

#include "image/Stopwatch.h"
#include "ui/preview/PreviewErrorException.h"
#include "ui/preview/PreviewTile.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QTimer>

namespace lustrane {

class GeneralFilter;
class IHostAdapter;

// Drives the live preview with two tiles: a low-resolution pass (a third of
// the displayed resolution) first when progressive preview is on, then the
// full-resolution pass. A new request cancels what runs and starts once both
// tiles have wound down; a cancelled pass is never shown. Each request carries the
// setting it renders, so a pass started later still renders the setting it was asked for.
class TileRenderer : public QObject {
    Q_OBJECT
public:
    TileRenderer(IHostAdapter* host, GeneralFilter* general, QObject* parent = nullptr);

    // Returns (and writes) where the pixmaps' top-left corner goes in the viewport.
    QPoint SetView(QPoint& offset, const QRectF& exposedRect, const QRectF& sceneRect, const QRectF& viewport,
                   double zoom);
    void AbortAndWait();
    void Abort();
    bool IsFullResSlow() const;
    double FullResProgress() const;
    QPixmap* ResultPixmap(QPoint screenPos);
    QPixmap* BeforePixmap(QPoint screenPos);
    QPixmap* OriginalPixmap(QPoint screenPos);

    PreviewTile& lowResTile() { return m_lowRes; }
    PreviewTile& fullResTile() { return m_fullRes; }
    bool progressive() const { return m_progressive; }

    // The setting of the newest request (null before the first).
    const SettingSnapshotPtr& request() const { return m_request; }

    // How long AbortAndWait waits for the tiles at most.
    static constexpr int kAbortWaitMs = 5000;

signals:
    void newPixmapAvailable();
    void renderingError(lustrane::PreviewErrorException e);
    void FullResCompleted();
    void forcePipelineRerun();

public slots:
    void Step1(const lustrane::SettingSnapshotPtr& setting);
    // A request with the filter service's setting as it is now.
    void Step1();
    void Step2();
    void processError(lustrane::PreviewErrorException e);
    void forwardRerunRequest();
    void ProcessLowRes();
    void ProcessFullRes();
    void LowResProcessingDone();
    void FullResProcessingDone();

private:
    void startLowRes();
    void startFullRes();
    void cancelBoth();
    bool eitherRunning() const { return m_lowRes.isRunning() || m_fullRes.isRunning(); }
    template <class F> void reportingFailures(F&& step);
    // True (and the tile's result set aside) when its pass rendered an older setting.
    bool superseded(PreviewTile& tile);

    IHostAdapter* m_host;
    GeneralFilter* m_general;
    SettingSnapshotPtr m_request;
    SettingSnapshots m_ownSnapshots;
    bool m_progressive = false;
    bool m_lowResPending = false;
    bool m_waiting = false;
    PreviewTile m_lowRes;
    PreviewTile m_fullRes;
    Stopwatch m_fullResStopwatch;
    QTimer m_retryTimer;
    QTimer m_lowResTimer;
};

} // namespace lustrane
