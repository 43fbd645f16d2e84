#pragma once

#include "link/HostWatch.h"
#include "link/ImageRecords.h"
#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/Messages.h"
#include "link/transport/ProxyBase.h"
#include "render/IHostAdapter.h"
#include "render/ImagePyramid.h"
#include "render/delegates/ProgressAbortDelegate.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

namespace lustrane::link {

// The application's image source in server mode: the host's image, reached
// through the host plug-in over the link. Main thread, except setProgress,
// isAborted and convertColor, which renders call.
class RemoteHostAdapter : public IHostAdapter, public ClientProxy, public ProgressAbortDelegate {
    Q_OBJECT
public:
    RemoteHostAdapter(const QString& channelKey, std::int32_t hostProcessId);
    ~RemoteHostAdapter() override;

    // IFilterHost
    Rect currentImageBounds() const override;
    Rect currentMaskRect() const override;
    PixelFormat currentPixelFormat() const override;
    bool currentImageHasSelection() const override;
    bool hasTransparencyMask() const override;
    bool isMaskFullyOpaque() const override;
    void convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to) override;

    // IHostAdapter
    int currentImageDepth() override;
    Rect currentWholeImageBounds() override;
    QString currentImageName() override;
    bool currentImageHasMask() override;
    VTResult readMaskPixels(const Rect& rect, VTImageBuffer& destination) override;
    VTResult readScaledMaskPixels(SingleChannelImage<uchar>& destination, const IntSize& size) override;
    VTResult readScaledImage(Image<uchar>& destination, const IntSize& size, bool allowPyramid) override;
    VTResult readScaledInputPixels(VTImageBuffer& destination, const IntSize& size) override;
    VTResult readInputPixels(VTImageBuffer& destination) override;
    BufferPtr maskImage() override;
    VTResult writeOutputPixels(const VTImageBuffer& pixels) override;
    PixelFormat pixelFormat(const BufferPtr& image) override;
    VTResult convertImageColorSpace(std::shared_ptr<Image<uchar>>& image, const PixelFormat& target) override;
    void foregroundColor(int& space, std::uint16_t* components) override;
    void backgroundColor(int& space, std::uint16_t* components) override;
    bool canOutputToNewLayer() override;
    void colorCorrectForDisplay(Image<uchar>& image, const IntPoint* position, uchar* destination) override;
    bool hasMultipleImages() override { return imageCount() > 1; }
    int imageCount() override { return m_imageSettings.size(); }
    int currentImageIndex() override { return m_currentImage; }
    bool setCurrentImage(int imageID, bool prepare) override;
    void setImageSettings(int imageID, const ParameterMap& settings) override;
    ParameterMap imageSettings(int imageID) override;
    QString imageName(int imageID) override;
    bool imageHasAlpha(int imageID) override;
    int imageTag(int imageID) override;
    bool isBatchCapable() override;
    QString hostNameAndVersion() override;
    bool hasScriptParameters() override;
    bool isInSmartLayer() override;
    bool isPlayingAction() override;
    void prepareOutputImage(const IntSize&) override {}
    std::shared_ptr<Image<uchar>> loadImageFile(int, const PixelFormat&) override { return nullptr; }
    QList<int> imageIDs() override { return m_images.keys(); }
    void removeImages(const QList<int>& imageIDs) override;
    void addFiles(const QStringList&) override {}
    bool isLaminor() override { return m_laminor; }
    bool isSessionStarted() override { return m_sessionStarted; }

    // ProgressAbortDelegate
    bool isAborted() override;
    void setProgress(double fraction) override;
    void setOverallProgress(double) override {}

    bool inputReadFailed() const { return m_inputReadFailed; }
    bool hasExitDeadline() const { return m_deadline.has_value(); }
    // Tests shorten the waits for the host.
    void setHostSilenceMs(int ms) { m_silenceMs = ms; }
    // Watches the host's process and the termination signals from a thread: the run then
    // ends in order (hostGone or terminated) within a fraction of a second, in every
    // phase; lastResort ends it should the main thread not get there in a few seconds.
    void watchHost(HostWatch::Action lastResort);

public slots:
    void onOK() override;
    void onCancel() override;
    void onFinishedRendering(int imageID, int result) override;
    void BuildImagePyramid() override;
    void DestroyImagePyramid() override;
    void PyramidCompleted();
    void processClientMessage();
    void requestCancel();

signals:
    // The host process has gone; the application shows text and quits.
    void hostGone(const QString& text);
    // The exit deadline passed with no contact.
    void deadlinePassed();
    // SIGTERM, SIGINT or SIGHUP came: the run ends with status.
    void terminated(int status);
    // A msgShowUI could not show the window (the image could not be read).
    void showUIRefused(const QString& text);

private:
    void onHostInfo(const msgBase* r);
    void onImageInfo(const msgBase* r);
    void onLaminorImageInfo(const msgBase* r);
    void onShowUI(const msgBase* r);
    void onHideUI(const msgBase* r);
    void onBringToFront(const msgBase* r);
    void onExit(const msgBase* r);
    void onSetExitDeadline(const msgBase* r);
    void onRender(const msgBase* r);
    void onSetLaminor(const msgBase* r);
    void onSetParameters(const msgBase* r);
    void onGetParameters(const msgBase* r);
    void onGetParametersSize(const msgBase* r);
    void onGetNewLayerParameters(const msgBase* r);
    void onWriteOutputPixelsResponse(const msgBase* r);
    void onAbortRequested(const msgBase* r);

    const ImageDescription* currentDescription() const;
    std::vector<std::uint8_t> parametersForHost();
    VTResult requestMaskPixels();
    void ensureInputImage();
    void ensureInput8Bit();
    VTResult readInputPixelsInTiles(VTImageBuffer& destination, int inputRate);
    void postProgress(std::int32_t done);
    void endWatched(int status);
    void sayHostGone();

    QMap<int, ImageDescription> m_images;
    QMap<int, ParameterMap> m_imageSettings;
    QMap<int, int> m_imageTags;
    int m_currentImage = 0;
    std::optional<HostRecord> m_hostRecord;
    QTimer m_pollTimer;
    QElapsedTimer m_silence;
    QString m_key;
    std::int32_t m_hostProcessId;
    std::unique_ptr<IPCMemoryBuffer> m_outData;
    std::unique_ptr<IPCMemoryBuffer> m_ccOut;
    std::unique_ptr<IPCMemoryBuffer> m_ccIn;
    std::shared_ptr<VTImageBuffer> m_mask;
    bool m_maskReadFailed = false;
    std::shared_ptr<VTImageBuffer> m_input;
    std::shared_ptr<VTImageBuffer> m_input8;
    ImagePyramid m_pyramid;
    QMutex m_colorCacheMutex;
    QMutex m_imageColorSpaceMutex;
    std::optional<qint64> m_deadline; // on m_clock, in ms
    QElapsedTimer m_clock;
    std::atomic<bool> m_aborted{false};
    // Last member: its thread stops before anything it reaches goes.
    std::unique_ptr<HostWatch> m_watch;
    std::atomic<bool> m_inputReadFailed{false};
    VTResult m_inputReadResult = 0;
    bool m_laminor = false;
    bool m_pendingWrite = false;
    bool m_sessionStarted = false;
    bool m_serving = false;
    bool m_inPyramidStop = false;
    bool m_rendering = false;
    bool m_inAbortPoll = false;
    bool m_hostGoneSaid = false;
    int m_silenceMs = 3000;
};

} // namespace lustrane::link
