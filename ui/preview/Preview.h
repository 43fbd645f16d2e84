#pragma once

#include "filter/ParameterMap.h"
#include "ui/preview/PreviewErrorException.h"
#include "ui/preview/SplitMode.h"
#include "ui/preview/TileRenderer.h"

#include <QFont>
#include <QGraphicsScene>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include <functional>

namespace lustrane {

class GeneralFilter;
class IHostAdapter;

// The scene the preview view shows. It holds no picture items: the background
// paint lays the rendered result (or the original) out at the zoom, with its
// drop shadow, the transparency backdrop, the before/after split and the
// image's name; the foreground shows a progress bar during a slow pass.
class Preview : public QGraphicsScene {
    Q_OBJECT
public:
    using SettingSource = std::function<SettingSnapshotPtr()>;

    // The filter service that renders, and the host the image comes from.
    Preview(QObject* parent, IHostAdapter* hostAdapter, GeneralFilter* general);
    ~Preview() override;

    // Where a request takes the setting it renders from (the window's session); without
    // one, snapshots of the filter service's current setting.
    void setSettingSource(SettingSource source);
    SettingSnapshotPtr currentSetting();

    GeneralFilter* filterService() const { return m_general; }
    IHostAdapter* host() const { return m_host; }

    // Clamped to [0.01, 32] and to at least 3 display pixels either way; false when unchanged.
    bool setZoom(double z);
    double zoom() const { return m_zoom; }
    void ResetSceneForImage();
    bool WaitForRenderingToStop();

    QSize labelSize() const { return m_labelSize; }
    // The file's name under the picture.
    const QString& labelText() const { return m_labelText; }
    void setGeometryDirty() { m_geometryDirty = true; }
    bool errorLatched() const { return m_errorLatched; }
    SPLITMODE splitMode() const { return m_splitMode; }
    bool progressTimerActive() const { return m_progressTimer.isActive(); }
    TileRenderer& renderer() { return m_renderer; }
    QPoint imageOrigin() const { return m_imageOrigin; }

    // The 24 × 24 blurred square whose pieces make the drop shadow.
    static QImage shadowSource();

signals:
    void CurrentRectangleChanged(QRectF Footprint);
    void CurrentZoomChanged(double newZoom);
    void forcePipelineRerun();
    void PreviewProcessingDone();

public slots:
    void GeometryHasChanged();
    void RunFilterStep1();
    void RunFilterStep2();
    void abortRendering();
    void setSplitMode(lustrane::SPLITMODE newMode);
    void showError(lustrane::PreviewErrorException e);
    void setShowOriginal(bool Original);
    bool isShowOriginal() const { return m_showOriginal; }
    void allDone();
    void forwardRerunRequest();
    void updateProgress();

protected:
    void drawBackground(QPainter* painter, const QRectF& exposed) override;
    void drawForeground(QPainter* painter, const QRectF& exposed) override;

private:
    bool imagePresent() const;
    void paintBackground(QPainter* painter, const QRectF& exposed);
    void drawShadow(QPainter* painter, int x, int y, int w, int h) const;
    void latchError(const PreviewErrorException& e);
    void showNextError();
    template <class F> void reportingFailures(F&& step);
    void repaint() { update(QRectF()); }
    QSize outputSize() const;

    IHostAdapter* m_host;
    GeneralFilter* m_general;
    double m_zoom = 0.0;
    bool m_geometryDirty = true;
    bool m_showOriginal = false;
    TileRenderer m_renderer;
    QPoint m_imageOrigin;
    bool m_backgroundPainted = false;
    SPLITMODE m_splitMode = NO_SPLIT;
    bool m_errorBoxShowing = false;
    bool m_errorQueued = false;
    PreviewErrorException m_queuedError;
    bool m_errorLatched = false;
    SettingSource m_settingSource;
    SettingSnapshots m_ownSnapshots;
    // The setting of the last paint, which a latched error belongs to.
    std::uint64_t m_lastVersion = 0;
    double m_progress = 0.0;
    QFont m_labelFont;
    QSize m_labelSize;
    QString m_labelText;
    bool m_painting = false;
    QTimer m_progressTimer;
    bool m_progressShown = false;
    QImage m_shadowTopLeft, m_shadowTopRight, m_shadowBottomLeft, m_shadowBottomRight;
    QImage m_shadowTop, m_shadowBottom, m_shadowLeft, m_shadowRight;
};

} // namespace lustrane
