#pragma once

#include "filter/ParameterMap.h"
#include "filter/RenderPipeline.h"
#include "image/Image.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "render/RenderStage.h"
#include "render/StagePass.h"
#include "ui/preview/PreviewErrorException.h"
#include "ui/preview/PreviewRenderAbortTester.h"
#include "ui/preview/SettingSnapshot.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QSize>

#include <memory>
#include <vector>

namespace lustrane {

class GeneralFilter;
class IHostAdapter;

// Renders the current effect for the live preview at one resolution and keeps
// the two pictures the scene draws: the input and the result, both scaled to
// the visible part of the zoomed image. A pass runs the effect's 8-bit stages
// one after the other, each as one mapped-reduce on the global pool; the main
// thread only prepares the stages (render's StagePass, with this tile as the
// source of input) and learns of their end through a watcher.
class PreviewTile : public QObject, private StageInputSource<uchar> {
    Q_OBJECT
public:
    using ImagePtr = std::shared_ptr<Image<uchar>>;
    using MaskPtr = std::shared_ptr<SingleChannelImage<uchar>>;

    PreviewTile(IHostAdapter* host, GeneralFilter* general, double reduction, int displayResampleKind,
                QObject* parent = nullptr);
    ~PreviewTile() override;

    // viewRect is sceneRect in zoomed-image pixels.
    void setView(const QRectF& sceneRect, const QRectF& viewRect, QSize zoomedSize, double zoom);
    // Reloads the input when it is dirty; true when it was.
    bool updateInput();
    // Renders setting; false when a pass was still running (that pass is cancelled instead).
    bool startProcessing(const SettingSnapshotPtr& setting);
    // The version of the setting the last pass started with (0 before the first).
    std::uint64_t passVersion() const { return m_passVersion; }
    // True when nothing was running.
    bool cancel();
    bool isRunning() const { return m_busy; }
    double passProgress() const;

    // Null pointers never; the pixmap itself may be null.
    QPixmap* originalPixmap(QPoint screenPos);
    // Null while the result does not belong to the current view.
    QPixmap* resultPixmap(QPoint screenPos);

    bool resultStale() const { return m_resultStale; }
    void setResultStale(bool stale) { m_resultStale = stale; }
    bool inputDirty() const { return m_inputDirty; }
    double reduction() const { return m_reduction; }
    const Rect& outputRect() const { return m_outputRect; }
    const Rect& inputRect() const { return m_inputRect; }
    const Rect& displayRect() const { return m_displayRect; }
    const Rect& visibleRect() const { return m_visibleRect; }
    const Rect& maskTileRect() const { return m_maskTileRect; }
    ImagePtr outputImage() const { return m_outputImage; }
    ImagePtr inputImage() const { return m_inputImage; }

    // Runs this pipeline instead of the current filter's (tests' probe stages).
    void setPipelineOverride(RenderPipeline<uchar>* pipeline) { m_pipelineOverride = pipeline; }

signals:
    void processDone();
    void renderingError(lustrane::PreviewErrorException e);
    void forcePipelineRerun();

public slots:
    void advanceStage();
    void OnFutureCanceled();

private:
    void runStages();
    void finishPass();
    void endPassWithError(VTResult code);
    void launchStage(const RenderStagePtr<uchar>& stage);
    VTResult readStageInput(const Rect& rect, ImagePtr& input) override;
    VTResult readExtraInput(VTImageBuffer& extra) override;
    void readInput();
    void prepareMask(const Rect& maskRect, double sx, double sy);
    std::unique_ptr<RenderContext<uchar>> passContext(const Rect& imageBounds, const Rect& maskRect,
                                                      double inverseScale);
    QPixmap* makePixmap(QPixmap& pixmap, const Image<uchar>& source, const Rect& sourceRect,
                        QPoint screenPos);
    static void ensureImage(ImagePtr& image, const PixelFormat& format, const Rect& rect);
    bool fullImageMode() const;
    IntSize outputSize() const;

    IHostAdapter* m_host;
    GeneralFilter* m_general;
    RenderPipeline<uchar>* m_pipelineOverride = nullptr;

    ImagePtr m_outputImage;
    QPixmap m_resultPixmap;
    QPixmap m_originalPixmap;
    double m_reduction;
    int m_displayResampleKind;
    Rect m_outputRect;
    Rect m_displayRect;
    Rect m_inputRect;
    ImagePtr m_displayImage;
    PreviewRenderAbortTester m_abortTester;
    QFuture<VTResult> m_future;
    QFutureWatcher<VTResult>* m_watcher = nullptr;
    RenderStageTaskList<uchar> m_tasks;
    std::size_t m_currentStage = 0;
    std::vector<RenderStagePtr<uchar>> m_stages;
    // One context per pass: the stages' set-up data never crosses passes.
    std::unique_ptr<RenderContext<uchar>> m_context;
    ParameterMap m_parameters;
    std::uint64_t m_passVersion = 0;
    ImagePtr m_stageInput;
    ImagePtr m_stageInputOwner;
    ImagePtr m_stageOutput;
    // The part of the output the pass renders: the visible part the effect changes.
    Rect m_passArea;
    std::shared_ptr<VTImageBuffer> m_maskBuffer;
    MaskPtr m_wholeMask;
    MaskPtr m_tileMask;
    Rect m_maskTileRect;
    double m_totalWeight = 0.0;
    double m_doneWeight = 0.0;
    double m_currentWeight = 0.0;
    QRectF m_viewRectUsed;
    QRectF m_sceneRect;
    QRectF m_viewRect;
    QSize m_zoomedSize;
    double m_zoom = 0.0;
    bool m_inputDirty = true;
    bool m_resultStale = true;
    bool m_busy = false;
    bool m_cancelled = false;
    bool m_errorReported = false;
    ImagePtr m_inputImage;
    Rect m_visibleRect;
    int m_generation = 1;
    int m_startGeneration = 0;
};

} // namespace lustrane
