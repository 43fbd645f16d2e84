#include "link/RemoteHostAdapter.h"

#include "app/PreferenceKeys.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/values/FourCC.h"
#include "image/Image.h"
#include "image/ImageResampler.h"
#include "image/PixelOperations.h"
#include "image/RenderException.h"
#include "link/ParameterBlock.h"
#include "link/transport/InterProcessException.h"
#include "link/transport/LinkNames.h"
#include "platform/CoreCount.h"
#include "render/ImageResize.h"

#include <QApplication>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <limits>
#include <utility>

namespace lustrane::link {

namespace {

constexpr std::int32_t kTileSide = 500; // pixels cross the link in tiles of this side
constexpr std::int32_t kOutDataSize = 0x200000;
constexpr std::int32_t kCorrectionSize = 3 * 1024 * 1024;
constexpr int kImageTag = 10075;

// Resets a flag on every way out of a scope.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

std::int64_t packedRowBytes(std::int64_t width, std::int64_t elementSize, std::int64_t channels) {
    return (width * elementSize * channels + 3) / 4 * 4;
}

// The host's status codes as render results.
VTResult hostStatusToResult(std::int32_t status) {
    switch (status) {
    case 0:
    case 1:
    case -1:
    case -108:
        return status;
    case -128:
        return 1;
    case -12100:
        return -108;
    default:
        return -1;
    }
}

void copyRows(VTImageBuffer& destination, const VTImageBuffer& source, const Rect& rect) {
    const Rect r = rect.intersected(source.bounds).intersected(destination.bounds);
    if (r.isEmpty())
        return;
    const std::size_t n = std::size_t(r.width()) * std::size_t(destination.pixelBytes);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(destination.pixelAddress(r.left, y), source.pixelAddress(r.left, y), n);
}

QHash<QString, QString>& colorCache() {
    static QHash<QString, QString> cache;
    return cache;
}

QString formatColorComponents(const std::int16_t* c) {
    return QStringLiteral("%1,%2,%3,%4").arg(c[0]).arg(c[1]).arg(c[2]).arg(c[3]);
}

} // namespace

RemoteHostAdapter::RemoteHostAdapter(const QString& channelKey, std::int32_t hostProcessId)
    : IHostAdapter(nullptr), ClientProxy(channelKey.toStdString(), hostProcessId), m_key(channelKey),
      m_hostProcessId(hostProcessId) {
    const std::string key = channelKey.toStdString();
    m_outData = std::make_unique<IPCMemoryBuffer>("OutData", key, kOutDataSize, true);
    m_ccOut = std::make_unique<IPCMemoryBuffer>("CCOutBuffer", key, kCorrectionSize, true);
    m_ccIn = std::make_unique<IPCMemoryBuffer>("CCInBuffer", key, kCorrectionSize, true);
    connect(&m_pyramid, &ImagePyramid::PyramidCompleted, this, &RemoteHostAdapter::PyramidCompleted);

    auto bind = [this](void (RemoteHostAdapter::*handler)(const msgBase*)) {
        return [this, handler](const msgBase* r) { (this->*handler)(r); };
    };
    registerHandler(selHostInfo, bind(&RemoteHostAdapter::onHostInfo));
    registerHandler(selShowUI, bind(&RemoteHostAdapter::onShowUI));
    registerHandler(selHideUI, bind(&RemoteHostAdapter::onHideUI));
    registerHandler(selBringToFront, bind(&RemoteHostAdapter::onBringToFront));
    registerHandler(selExit, bind(&RemoteHostAdapter::onExit));
    registerHandler(selSetExitDeadline, bind(&RemoteHostAdapter::onSetExitDeadline));
    registerHandler(selImageInfo, bind(&RemoteHostAdapter::onImageInfo));
    registerHandler(selLaminorImageInfo, bind(&RemoteHostAdapter::onLaminorImageInfo));
    registerHandler(selRender, bind(&RemoteHostAdapter::onRender));
    registerHandler(selSetLaminor, bind(&RemoteHostAdapter::onSetLaminor));
    registerHandler(selSetParameters, bind(&RemoteHostAdapter::onSetParameters));
    registerHandler(selGetParameters, bind(&RemoteHostAdapter::onGetParameters));
    registerHandler(selGetParametersSize, bind(&RemoteHostAdapter::onGetParametersSize));
    registerHandler(selGetNewLayerParameters, bind(&RemoteHostAdapter::onGetNewLayerParameters));
    registerHandler(selWriteOutputPixelsResponse, bind(&RemoteHostAdapter::onWriteOutputPixelsResponse));
    registerHandler(selProgress, bind(&RemoteHostAdapter::onAbortRequested));

    connect(&m_pollTimer, &QTimer::timeout, this, &RemoteHostAdapter::processClientMessage);
    m_pollTimer.start(10);
    m_silence.start();
    m_clock.start();
}

RemoteHostAdapter::~RemoteHostAdapter() {
    m_watch.reset();
    m_pollTimer.stop();
    m_pyramid.clear();
}

// --- Poll loop ---

void RemoteHostAdapter::watchHost(HostWatch::Action lastResort) {
    if (m_hostProcessId <= 0 || m_watch)
        return;
    QPointer<RemoteHostAdapter> self(this);
    m_watch = std::make_unique<HostWatch>(
        m_hostProcessId,
        [this, self](int status) {
            // A render under way stops at its next tile; the rest happens on the main thread.
            m_aborted = true;
            QMetaObject::invokeMethod(
                this,
                [self, status] {
                    if (self)
                        self->endWatched(status);
                },
                Qt::QueuedConnection);
        },
        std::move(lastResort));
}

void RemoteHostAdapter::endWatched(int status) {
    m_pollTimer.stop();
    if (status != 1) {
        emit terminated(status);
        return;
    }
    sayHostGone();
}

void RemoteHostAdapter::sayHostGone() {
    forgetDeadPeer();
    // The watch and the poll may both find the host gone: it is said once.
    if (std::exchange(m_hostGoneSaid, true))
        return;
    emit hostGone(tr("An unexpected error has occurred.  The filter will now exit."));
}

void RemoteHostAdapter::processClientMessage() {
    // Nothing is served inside another request's handling or a pyramid stop.
    if (m_serving || m_inPyramidStop)
        return;
    const bool hadDeadline = m_deadline.has_value();
    bool handled = false;
    {
        FlagScope serving(m_serving);
        try {
            handled = processMessage(0);
        } catch (const std::exception& e) {
            // A bad record ends its own handling only.
            handled = true;
            linkDebug(e.what());
        }
    }
    if (handled) {
        m_silence.restart();
        if (hadDeadline == m_deadline.has_value())
            m_deadline.reset();
        return;
    }
    if (m_deadline && m_clock.elapsed() >= *m_deadline) {
        m_pollTimer.stop();
        emit deadlinePassed();
        return;
    }
    if (m_silence.elapsed() <= m_silenceMs)
        return;
    if (isRemoteAlive()) {
        m_silence.restart();
        return;
    }
    m_pollTimer.stop();
    m_aborted = true;
    sayHostGone();
}

// --- Handlers ---

void RemoteHostAdapter::onHostInfo(const msgBase* r) {
    msgHostInfo m;
    std::memcpy(&m, r, sizeof m);
    m_hostRecord = m.host;
}

void RemoteHostAdapter::onImageInfo(const msgBase* r) {
    ImageDescription d;
    QString why;
    if (!parseImageInfo(reinterpret_cast<const std::uint8_t*>(r), d, &why)) {
        linkDebug("Refused image record: " + why.toStdString());
        return;
    }
    // The same image again with another geometry: what was cached for the old one must go.
    const auto known = m_images.constFind(d.imageId);
    if (known != m_images.constEnd() && d.imageId == m_currentImage &&
        (std::memcmp(&known->imageBounds, &d.imageBounds, sizeof d.imageBounds) != 0 ||
         std::memcmp(&known->maskBounds, &d.maskBounds, sizeof d.maskBounds) != 0 ||
         known->bytesPerChannel != d.bytesPerChannel || known->colourChannels != d.colourChannels ||
         known->hasAlpha != d.hasAlpha)) {
        DestroyImagePyramid();
        m_input.reset();
        m_input8.reset();
        m_mask.reset();
        m_maskReadFailed = false;
    }
    m_images[d.imageId] = d;
    m_imageSettings[d.imageId] = newParameterMap();
    m_imageTags[d.imageId] = kImageTag;
    setCurrentImage(d.imageId, false);
    emit FilesAdded({d.imageId});
}

void RemoteHostAdapter::onLaminorImageInfo(const msgBase* r) {
    GeneralFilter* general = currentGeneralFilter();
    const int mode = general ? general->outputLayerMode() : 0;
    if (mode != 1 && mode != 2)
        return;
    ImageDescription d;
    QString why;
    if (!parseImageInfo(reinterpret_cast<const std::uint8_t*>(r), d, &why)) {
        linkDebug("Refused image record: " + why.toStdString());
        return;
    }
    const Rect oldMask = currentMaskRect();
    DestroyImagePyramid();
    m_images[d.imageId] = d;
    m_imageTags[d.imageId] = kImageTag;
    m_currentImage = d.imageId;
    m_input.reset();
    m_input8.reset();
    emit currentImageChanged(d.imageId);

    const PixelFormat format = currentPixelFormat();
    auto blank =
        std::make_shared<VTImageBuffer>(currentImageBounds(), d.bytesPerChannel, format.totalChannels);
    const int alphaChannel = !format.hasAlpha ? -1 : (format.alphaLast ? format.colourChannels : 0);
    for (std::int32_t y = blank->bounds.top; y < blank->bounds.bottom; ++y) {
        uchar* p = blank->pixelAddress(blank->bounds.left, y);
        for (std::int32_t x = 0; x < blank->width(); ++x)
            for (int c = 0; c < format.totalChannels; ++c, p += d.bytesPerChannel) {
                if (d.bytesPerChannel == 1) {
                    *p = c == alphaChannel ? 0 : 255;
                } else {
                    const std::uint16_t v = c == alphaChannel ? 0 : 32768;
                    std::memcpy(p, &v, 2);
                }
            }
    }
    m_input = blank;
    const Rect newMask = currentMaskRect();
    if (m_mask)
        m_mask->bounds.translate(IntPoint{newMask.left - oldMask.left, newMask.top - oldMask.top});
    emit FilesAdded({d.imageId});
}

void RemoteHostAdapter::onShowUI(const msgBase*) {
    m_sessionStarted = true;
    m_pollTimer.start(100);
    try {
        setCurrentImage(m_currentImage, true);
    } catch (const std::bad_alloc&) {
        m_inputReadFailed = true;
    }
    if (m_inputReadFailed || !currentDescription()) {
        // The window cannot show the image: tell the plug-in instead of leaving it waiting.
        emit showUIRefused(tr("The image could not be read from the host."));
        onCancel();
        return;
    }
    emit showUI();
}

void RemoteHostAdapter::onHideUI(const msgBase*) {
    emit hideUI();
}

void RemoteHostAdapter::onBringToFront(const msgBase*) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FilterWindow")) {
            w->activateWindow();
            return;
        }
}

void RemoteHostAdapter::onExit(const msgBase*) {
    emit exitApplication();
}

void RemoteHostAdapter::onSetExitDeadline(const msgBase* r) {
    msgSetExitDeadline m;
    std::memcpy(&m, r, sizeof m);
    if (const std::shared_ptr<ProxyChannel> channel = sharedPeerChannel())
        channel->setCreator(true);
    if (m.seconds > 0)
        m_deadline = m_clock.elapsed() + qint64(m.seconds) * 1000;
    else
        m_deadline.reset();
}

void RemoteHostAdapter::onRender(const msgBase*) {
    m_pollTimer.start(100);
    // A render serves requests while it writes; a second msgRender then must not start another.
    if (m_rendering) {
        linkDebug("msgRender during a render ignored.");
        return;
    }
    {
        FlagScope rendering(m_rendering);
        emit RenderFiles(imageIDs());
    }
    m_sessionStarted = true;
}

void RemoteHostAdapter::onSetLaminor(const msgBase* r) {
    msgSetLaminor m;
    std::memcpy(&m, r, sizeof m);
    m_laminor = m.laminor != 0;
}

void RemoteHostAdapter::onSetParameters(const msgBase* r) {
    msgSetParameters m;
    std::memcpy(&m, r, sizeof m);
    msgSetParametersResponse answer{selSetParametersResponse, -1};
    const std::string name = readNameField(m.bufferName);
    try {
        // Only a buffer of this peer's own name pattern, and only once an image is known.
        if (!m_images.contains(m_currentImage))
            throw std::runtime_error("Parameters before any image.");
        if (!isLinkBufferName(name, "SetParams", std::to_string(m_hostProcessId)))
            throw std::runtime_error("Unexpected parameter buffer name.");
        IPCMemoryBuffer buffer;
        buffer.reopen(name);
        buffer.requireIntact();
        bool ok = true;
        const std::vector<std::uint8_t> block(buffer.data(), buffer.data() + buffer.size());
        ParameterMap map = decodeParameterBlock(block, &ok);
        if (!ok)
            throw std::runtime_error("Malformed parameter block.");
        setImageSettings(m_currentImage, map);
        if (GeneralFilter* general = currentGeneralFilter())
            general->loadNamedSetting(imageSettings(m_currentImage));
        answer.value = 0;
    } catch (const std::exception& e) {
        linkDebug(e.what());
    }
    sendResponse(&answer, sizeof answer);
}

std::vector<std::uint8_t> RemoteHostAdapter::parametersForHost() {
    ParameterMap map = imageSettings(m_currentImage);
    GeneralFilter* general = currentGeneralFilter();
    if (general && general->filter())
        general->filter()->pruneParameters(map);
    QSettings settings;
    settings.beginGroup(prefs::FilterDialog);
    map[fourCC("NLnl")] = settings.value(prefs::OutputOnNewLayer, 1).toInt();
    return encodeParameterBlock(map);
}

void RemoteHostAdapter::onGetParametersSize(const msgBase*) {
    msgGetParametersSizeResponse answer{selGetParametersSizeResponse, 0};
    answer.value = std::int32_t(parametersForHost().size());
    sendResponse(&answer, sizeof answer);
}

void RemoteHostAdapter::onGetParameters(const msgBase* r) {
    msgGetParameters m;
    std::memcpy(&m, r, sizeof m);
    msgGetParametersResponse answer{selGetParametersResponse, -1};
    const std::string name = readNameField(m.bufferName);
    try {
        if (!isLinkBufferName(name, "GetParams", std::to_string(m_hostProcessId)))
            throw std::runtime_error("Unexpected parameter buffer name.");
        IPCMemoryBuffer buffer;
        buffer.reopen(name);
        const std::vector<std::uint8_t> block = parametersForHost();
        // Nothing is written beyond the buffer the plug-in made.
        if (block.size() > std::size_t(buffer.size()))
            throw std::runtime_error("Parameter block larger than its buffer.");
        buffer.requireIntact();
        std::memcpy(buffer.data(), block.data(), block.size());
        answer.value = 0;
    } catch (const std::exception& e) {
        linkDebug(e.what());
    }
    sendResponse(&answer, sizeof answer);
}

void RemoteHostAdapter::onGetNewLayerParameters(const msgBase*) {
    msgGetNewLayerParametersResponse answer;
    std::memset(&answer, 0, sizeof answer);
    answer.selector = selGetNewLayerParametersResponse;
    if (GeneralFilter* general = currentGeneralFilter()) {
        answer.modeNot2 = general->outputLayerMode() != 2;
        answer.mode3 = general->outputLayerMode() == 3;
        answer.mode4 = general->outputLayerMode() == 4;
        writeNameField(answer.layerName, general->newLayerName().toUtf8().toStdString());
        writeNameField(answer.pluginID, general->pluginIdentifier().toUtf8().toStdString());
        const QString title = general->title().left(64);
        for (int i = 0; i < title.size(); ++i) {
            const char16_t unit = title.at(i).unicode();
            answer.title[2 * i] = std::uint8_t(unit & 0xff);
            answer.title[2 * i + 1] = std::uint8_t(unit >> 8);
        }
    }
    sendResponse(&answer, sizeof answer);
}

void RemoteHostAdapter::onWriteOutputPixelsResponse(const msgBase* r) {
    msgWriteOutputPixelsResponse m;
    std::memcpy(&m, r, sizeof m);
    if (m.value != 0)
        m_aborted = true;
    m_pendingWrite = false;
}

void RemoteHostAdapter::onAbortRequested(const msgBase*) {
    m_aborted = true;
}

// --- User decisions, render end, progress ---

void RemoteHostAdapter::onOK() {
    sendMessage(msgOK());
}

void RemoteHostAdapter::onCancel() {
    sendMessage(msgCancel());
}

void RemoteHostAdapter::onFinishedRendering(int imageID, int result) {
    sendMessage(msgFinishedRendering{selFinishedRendering, imageID, result});
}

void RemoteHostAdapter::requestCancel() {
    DestroyImagePyramid();
    onCancel();
}

void RemoteHostAdapter::PyramidCompleted() {
    emit ImagePyramidDone();
}

void RemoteHostAdapter::postProgress(std::int32_t done) {
    msgProgress m{};
    m.selector = selProgress;
    m.done = done;
    m.total = 1000;
    postWithoutWaiting(&m, sizeof m); // a full queue drops the report
}

void RemoteHostAdapter::setProgress(double fraction) {
    if (m_aborted)
        return;
    postProgress(std::int32_t(fraction * 1000));
}

bool RemoteHostAdapter::isAborted() {
    if (m_aborted)
        return true;
    // The final render holds the main thread, whose poll loop is what would
    // hear the host's answer to the last question: take what is waiting here.
    if (m_rendering && !m_inAbortPoll && QThread::currentThread() == thread()) {
        FlagScope polling(m_inAbortPoll);
        try {
            processMessage(0);
        } catch (const std::exception& e) {
            linkDebug(e.what());
        }
        if (m_aborted)
            return true;
    }
    postProgress(-1);
    return m_aborted;
}

// --- Image facts ---

const ImageDescription* RemoteHostAdapter::currentDescription() const {
    const auto it = m_images.constFind(m_currentImage);
    return it == m_images.constEnd() ? nullptr : &it.value();
}

Rect RemoteHostAdapter::currentImageBounds() const {
    const ImageDescription* d = currentDescription();
    return d ? toRect(d->imageBounds) : Rect();
}

Rect RemoteHostAdapter::currentMaskRect() const {
    const ImageDescription* d = currentDescription();
    return d ? toRect(d->maskBounds) : Rect();
}

Rect RemoteHostAdapter::currentWholeImageBounds() {
    const ImageDescription* d = currentDescription();
    return d ? toRect(d->wholeImageBounds) : Rect();
}

PixelFormat RemoteHostAdapter::currentPixelFormat() const {
    const ImageDescription* d = currentDescription();
    if (!d)
        return PixelFormat{PixelFormat::kModeAny, 0, false, 1, 1, 0};
    return PixelFormat{
        d->colourMode, d->colourChannels, d->hasAlpha, 1, 1, d->colourChannels + (d->hasAlpha ? 1 : 0)};
}

PixelFormat RemoteHostAdapter::pixelFormat(const BufferPtr&) {
    return currentPixelFormat();
}

bool RemoteHostAdapter::currentImageHasSelection() const {
    const ImageDescription* d = currentDescription();
    return d && d->hasSelection;
}

int RemoteHostAdapter::currentImageDepth() {
    const ImageDescription* d = currentDescription();
    return d ? d->bytesPerChannel : 0;
}

QString RemoteHostAdapter::currentImageName() {
    const ImageDescription* d = currentDescription();
    return d ? d->documentName : QString();
}

bool RemoteHostAdapter::currentImageHasMask() {
    const ImageDescription* d = currentDescription();
    return d && d->hasMask;
}

bool RemoteHostAdapter::hasTransparencyMask() const {
    return m_hostRecord && m_hostRecord->maskIsTransparency;
}
bool RemoteHostAdapter::isMaskFullyOpaque() const {
    return m_hostRecord && m_hostRecord->maskFullyOpaque;
}
bool RemoteHostAdapter::canOutputToNewLayer() {
    return m_hostRecord && m_hostRecord->canCreateNewLayer;
}
bool RemoteHostAdapter::isBatchCapable() {
    return m_hostRecord && m_hostRecord->batch;
}
bool RemoteHostAdapter::hasScriptParameters() {
    return m_hostRecord && m_hostRecord->hasScriptingParameters;
}
bool RemoteHostAdapter::isInSmartLayer() {
    return m_hostRecord && m_hostRecord->smartLayer;
}
bool RemoteHostAdapter::isPlayingAction() {
    return m_hostRecord && m_hostRecord->playingAction;
}

void RemoteHostAdapter::foregroundColor(int& space, std::uint16_t* components) {
    if (!m_hostRecord)
        return;
    space = 0;
    for (int i = 0; i < 4; ++i)
        components[i] = std::uint16_t(m_hostRecord->foreground[i]);
}

void RemoteHostAdapter::backgroundColor(int& space, std::uint16_t* components) {
    if (!m_hostRecord)
        return;
    space = 0;
    for (int i = 0; i < 4; ++i)
        components[i] = std::uint16_t(m_hostRecord->background[i]);
}

// Linux executables carry no version resource, so the version is never known.
QString RemoteHostAdapter::hostNameAndVersion() {
    return QStringLiteral("VersionError");
}

// --- Image list ---

bool RemoteHostAdapter::setCurrentImage(int imageID, bool prepare) {
    if (!m_imageSettings.contains(imageID))
        return false;
    if (imageID != m_currentImage) {
        // The pyramid's levels are made from the cache being dropped.
        DestroyImagePyramid();
        m_currentImage = imageID;
        m_input.reset();
        m_input8.reset();
        emit currentImageChanged(imageID);
    }
    if (prepare) {
        ensureInput8Bit();
        if (!m_inputReadFailed)
            BuildImagePyramid();
    }
    return true;
}

void RemoteHostAdapter::setImageSettings(int imageID, const ParameterMap& settings) {
    if (m_images.contains(imageID))
        m_imageSettings[imageID] = settings;
}

ParameterMap RemoteHostAdapter::imageSettings(int imageID) {
    const auto it = m_imageSettings.constFind(imageID);
    return it == m_imageSettings.constEnd() ? newParameterMap() : it.value();
}

QString RemoteHostAdapter::imageName(int imageID) {
    const auto it = m_images.constFind(imageID);
    return it == m_images.constEnd() ? QString() : it->documentName;
}

bool RemoteHostAdapter::imageHasAlpha(int imageID) {
    const auto it = m_images.constFind(imageID);
    return it != m_images.constEnd() && it->hasAlpha;
}

int RemoteHostAdapter::imageTag(int imageID) {
    return m_imageTags.value(imageID, 0);
}

void RemoteHostAdapter::removeImages(const QList<int>& ids) {
    if (!m_hostRecord || !m_hostRecord->canRemoveImages)
        return;
    QList<int> removed;
    for (int id : ids)
        if (m_images.remove(id)) {
            m_imageSettings.remove(id);
            m_imageTags.remove(id);
            removed.append(id);
        }
    if (!removed.isEmpty())
        emit FilesRemoved(removed);
}

// --- Pyramid ---

void RemoteHostAdapter::DestroyImagePyramid() {
    FlagScope stopping(m_inPyramidStop);
    m_pyramid.clear();
}

void RemoteHostAdapter::BuildImagePyramid() {
    FlagScope stopping(m_inPyramidStop);
    m_pyramid.clear();
    if (!m_input8)
        return;
    try {
        const PixelFormat format = currentPixelFormat();
        auto level0 = std::make_shared<Image<uchar>>(format, *m_input8);
        std::shared_ptr<Image<uchar>> mask;
        if (currentImageHasMask()) {
            auto maskImage = std::make_shared<Image<uchar>>(PixelFormat::singleChannel(), currentMaskRect());
            const VTResult r = readMaskPixels(currentMaskRect(), maskImage->buffer);
            if (r == 1)
                throw RenderAbortException();
            if (r == -108)
                throw std::bad_alloc();
            if (r != 0)
                throw RenderException();
            mask = maskImage;
        }
        const VTResult r = m_pyramid.build(level0, mask);
        if (r == 1)
            throw RenderAbortException();
        if (r == -108)
            throw std::bad_alloc();
        if (r != 0)
            throw RenderException();
    } catch (...) {
        m_pyramid.clear();
    }
}

// --- Mask ---

VTResult RemoteHostAdapter::requestMaskPixels() {
    if (m_mask)
        return m_maskReadFailed ? -1 : 0;
    const Rect bounds = currentMaskRect();
    const int depth = currentImageDepth();
    m_mask = std::make_shared<VTImageBuffer>(bounds, depth, 1);
    if (bounds.isEmpty() || depth == 0) {
        m_maskReadFailed = true;
        return -1;
    }
    VTResult result = 0;
    try {
        if (std::int64_t(m_mask->rowBytes) * kTileSide > std::numeric_limits<std::int32_t>::max())
            throw std::runtime_error("Mask rows too wide for the link.");
        IPCMemoryBuffer shared("MaskBuffer", m_key.toStdString(), m_mask->rowBytes * kTileSide, true);
        const RectList tiles = bounds.splitIntoTiles(kTileSide);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            msgReadScaledMaskPixels m{};
            m.selector = selReadScaledMaskPixels;
            m.rect = toWire(tiles[i]);
            m.reopenBuffer = i == 0;
            m.rowBytes = m_mask->rowBytes;
            m.bytesPerChannel = depth;
            m.channels = 1;
            writeNameField(m.bufferName, shared.currentName());
            auto answer = sendRequestAwaitResponse<msgReadScaledMaskPixelsResponse>(m);
            if (!answer->maskPresent) {
                if (depth == 1)
                    SingleChannelImage<uchar>(*m_mask).fill(255);
                else
                    SingleChannelImage<ushort>(*m_mask).fill(32768);
                break;
            }
            shared.requireIntact();
            VTImageBuffer tile(shared.data(), m_mask->rowBytes, tiles[i], depth, 1);
            copyRows(*m_mask, tile, tiles[i]);
        }
    } catch (const std::exception& e) {
        // A mask half read must not pass for the host's: none of it is kept.
        linkDebug(e.what());
        std::memset(m_mask->data, 0, std::size_t(m_mask->rowBytes) * std::size_t(m_mask->height()));
        m_maskReadFailed = true;
        result = -1;
    }
    return result;
}

VTResult RemoteHostAdapter::readMaskPixels(const Rect& rect, VTImageBuffer& destination) {
    if (requestMaskPixels() != 0)
        return -1;
    if (destination.pixelBytes == m_mask->pixelBytes) {
        copyRows(destination, *m_mask, rect);
        return 0;
    }
    if (m_mask->elementSize == 2 && destination.elementSize == 1 && destination.channels == 1) {
        SingleChannelImage<ushort> source(*m_mask);
        SingleChannelImage<uchar> target(destination);
        copyTo8(source, target);
        return 0;
    }
    return -1;
}

VTResult RemoteHostAdapter::readScaledMaskPixels(SingleChannelImage<uchar>& destination,
                                                 const IntSize& size) {
    if (destination.bounds().isEmpty())
        return 0;
    destination.fillRect(0, destination.bounds());
    if (requestMaskPixels() != 0)
        return -1;
    SingleChannelImage<uchar> work(destination.bounds());
    std::shared_ptr<SingleChannelImage<uchar>> source;
    if (m_mask->elementSize == 1) {
        source = std::make_shared<SingleChannelImage<uchar>>(*m_mask);
    } else {
        source = std::make_shared<SingleChannelImage<uchar>>(m_mask->bounds);
        copyTo8(SingleChannelImage<ushort>(*m_mask), *source);
    }
    ImageResampler::resample(work, *source, currentImageBounds(), Rect(0, 0, size.width, size.height), 1);
    copyRows(destination.buffer, work.buffer, destination.bounds());
    return 0;
}

// --- Input ---

VTResult RemoteHostAdapter::readInputPixelsInTiles(VTImageBuffer& destination, int inputRate) {
    try {
        if (std::int64_t(destination.rowBytes) * kTileSide > std::numeric_limits<std::int32_t>::max())
            return -1;
        IPCMemoryBuffer shared("In", m_key.toStdString(), destination.rowBytes * kTileSide, true);
        const RectList tiles = destination.bounds.splitIntoTiles(kTileSide);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            msgReadScaledInputPixels m{};
            m.selector = selReadScaledInputPixels;
            m.rect = toWire(tiles[i]);
            m.scale = inputRate;
            m.reopenBuffer = i == 0;
            m.rowBytes = destination.rowBytes;
            m.bytesPerChannel = destination.elementSize;
            m.channels = destination.channels;
            writeNameField(m.bufferName, shared.currentName());
            auto answer = sendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(m);
            if (answer->value == -128) {
                QMetaObject::invokeMethod(this, "requestCancel", Qt::QueuedConnection);
                return 1;
            }
            if (answer->value != 0)
                return -1;
            shared.requireIntact();
            VTImageBuffer tile(shared.data(), destination.rowBytes, tiles[i], destination.elementSize,
                               destination.channels);
            copyRows(destination, tile, tiles[i]);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        linkDebug(e.what());
        return -1;
    }
    return 0;
}

void RemoteHostAdapter::ensureInputImage() {
    if (m_input)
        return;
    m_inputReadFailed = false;
    m_input = std::make_shared<VTImageBuffer>(currentImageBounds(), currentImageDepth(),
                                              currentPixelFormat().totalChannels);
    m_inputReadResult = readInputPixelsInTiles(*m_input, 1);
    if (m_inputReadResult != 0)
        m_inputReadFailed = true;
}

void RemoteHostAdapter::ensureInput8Bit() {
    if (m_input8)
        return;
    ensureInputImage();
    if (!m_input)
        return;
    if (m_input->elementSize == 1) {
        m_input8 = m_input;
    } else if (m_input->elementSize == 2) {
        auto eight = std::make_shared<VTImageBuffer>(m_input->bounds, 1, m_input->channels);
        Image<ushort> source(currentPixelFormat(), *m_input);
        Image<uchar> target(currentPixelFormat(), *eight);
        copyTo8(source, target);
        m_input8 = eight;
    }
}

VTResult RemoteHostAdapter::readInputPixels(VTImageBuffer& destination) {
    try {
        ensureInputImage();
    } catch (const std::bad_alloc&) {
        return -108;
    }
    if (m_inputReadFailed)
        return m_inputReadResult ? m_inputReadResult : -1; // the fetch's failure (or abort) is the read's
    if (destination.elementSize == m_input->elementSize) {
        if (&destination == m_input.get())
            return readInputPixelsInTiles(destination, 1);
        copyRows(destination, *m_input, destination.bounds);
        return 0;
    }
    if (destination.elementSize == 1) {
        try {
            ensureInput8Bit();
        } catch (const std::bad_alloc&) {
            return -108;
        }
        if (!m_input8)
            return -1;
        copyRows(destination, *m_input8, destination.bounds);
        return 0;
    }
    return -1;
}

VTResult RemoteHostAdapter::readScaledInputPixels(VTImageBuffer& destination, const IntSize& size) {
    const Rect bounds = currentImageBounds();
    if (size.width == bounds.width() && size.height == bounds.height())
        return readInputPixels(destination);
    try {
        ensureInputImage();
    } catch (const std::bad_alloc&) {
        return -108;
    }
    if (m_inputReadFailed)
        return m_inputReadResult ? m_inputReadResult : -1;
    std::shared_ptr<VTImageBuffer> source;
    if (destination.elementSize == m_input->elementSize) {
        source = m_input;
    } else if (destination.elementSize == 1) {
        ensureInput8Bit();
        source = m_input8;
    }
    if (!source)
        return -1;
    return resizeImage(destination, *source, source->elementSize, currentPixelFormat(), bounds,
                       Rect(0, 0, size.width, size.height), 1, platform::usableCoreCount());
}

VTResult RemoteHostAdapter::readScaledImage(Image<uchar>& destination, const IntSize& size,
                                            bool allowPyramid) {
    if (destination.bounds().isEmpty())
        return 0;
    if (allowPyramid && m_pyramid.levelCount() != 0) {
        const Rect target(0, 0, size.width, size.height);
        const ImagePyramid::ImagePtr level = m_pyramid.levelFor(target);
        if (level)
            return resizeImage(destination.buffer, level->buffer, 1, currentPixelFormat(), level->bounds(),
                               target, 1, platform::usableCoreCount());
    }
    return readScaledInputPixels(destination.buffer, size);
}

IHostAdapter::BufferPtr RemoteHostAdapter::maskImage() {
    requestMaskPixels();
    return m_mask;
}

// --- Output ---

VTResult RemoteHostAdapter::writeOutputPixels(const VTImageBuffer& pixels) {
    if (m_aborted)
        return 0;
    try {
        processMessage(0);
        QElapsedTimer waited;
        waited.start();
        while (m_pendingWrite) {
            if (waited.elapsed() > 10000)
                return -1;
            processMessage(1000);
            if (!isRemoteAlive())
                return -1;
        }
        if (m_aborted)
            return 0;
        const std::int64_t row = packedRowBytes(pixels.width(), pixels.elementSize, pixels.channels);
        const std::int64_t total = row * pixels.height();
        if (total > std::numeric_limits<std::int32_t>::max())
            return -1;
        const bool recreated = m_outData->grow(std::int32_t(total));
        if (m_outData->size() < total)
            return -1;
        const PixelFormat format = currentPixelFormat();
        msgWriteOutputPixels m{};
        m.selector = selWriteOutputPixels;
        m.rect = toWire(pixels.bounds);
        m.rowBytes = std::int32_t(row);
        m.bytesPerChannel = pixels.elementSize;
        m.channels = pixels.channels;
        m.mode = format.mode;
        m.colourChannels = format.colourChannels;
        m.hasAlpha = format.hasAlpha;
        writeNameField(m.bufferName, m_outData->currentName());
        m.recreated = recreated;
        // Row by row with the source's own pitch: a view into a larger image
        // has longer rows than the packed ones sent.
        const std::size_t used = std::size_t(pixels.width()) * std::size_t(pixels.pixelBytes);
        m_outData->requireIntact();
        for (std::int32_t y = 0; y < pixels.height(); ++y)
            std::memcpy(m_outData->data() + std::size_t(y) * std::size_t(row),
                        pixels.data + std::size_t(y) * std::size_t(pixels.rowBytes), used);
        m_pendingWrite = true;
        sendMessage(m);
    } catch (const std::bad_alloc&) {
        return -108;
    } catch (const std::exception& e) {
        linkDebug(e.what());
        return -1;
    }
    return 0;
}

// --- Colour ---

void RemoteHostAdapter::convertColor(int fromSpace, const std::uint16_t* from, int toSpace,
                                     std::uint16_t* to) {
    if (fromSpace == toSpace) {
        std::uint16_t copy[4];
        std::memcpy(copy, from, sizeof copy);
        std::memcpy(to, copy, sizeof copy);
        return;
    }
    std::int16_t source[4];
    std::memcpy(source, from, sizeof source);
    const QString key = QString::number(fromSpace) + formatColorComponents(source) + QString::number(toSpace);
    QMutexLocker locker(&m_colorCacheMutex);
    const auto it = colorCache().constFind(key);
    if (it != colorCache().constEnd()) {
        const QStringList parts = it->split(',');
        if (parts.size() >= 4)
            for (int i = 0; i < 4; ++i)
                to[i] = std::uint16_t(std::int16_t(parts[i].toInt()));
        return;
    }
    msgConvertColor m{};
    m.selector = selConvertColor;
    m.sourceSpace = std::uint8_t(fromSpace);
    std::memcpy(m.components, source, sizeof source);
    m.targetSpace = std::uint8_t(toSpace);
    auto answer = sendRequestAwaitResponse<msgConvertColor>(m);
    std::memcpy(to, answer->components, sizeof answer->components);
    if (colorCache().size() > 1000)
        colorCache().clear();
    colorCache().insert(key, formatColorComponents(answer->components));
}

VTResult RemoteHostAdapter::convertImageColorSpace(std::shared_ptr<Image<uchar>>& image,
                                                   const PixelFormat& target) {
    if (!image)
        return -1;
    const PixelFormat format{target.mode,          target.colourChannels, false,
                             target.straightAlpha, target.alphaLast,      target.colourChannels};
    auto converted = std::make_shared<Image<uchar>>(format, image->bounds());
    const Image<uchar>& s = *image;
    const Rect b = s.bounds();
    const int first = s.format.hasAlpha && !s.format.alphaLast ? 1 : 0;
    if (target.mode == 4 && s.format.mode == 0) {
        for (std::int32_t y = b.top; y < b.bottom; ++y)
            for (std::int32_t x = b.left; x < b.right; ++x) {
                const uchar* p = s.buffer.pixelAddress(x, y) + first;
                *converted->buffer.pixelAddress(x, y) = std::max({p[0], p[1], p[2]});
            }
        image = converted;
        return 0;
    }
    if (target.mode == 0 && s.format.mode == 4) {
        for (std::int32_t y = b.top; y < b.bottom; ++y)
            for (std::int32_t x = b.left; x < b.right; ++x) {
                const uchar v = *(s.buffer.pixelAddress(x, y) + first);
                uchar* d = converted->buffer.pixelAddress(x, y);
                d[0] = d[1] = d[2] = v;
            }
        image = converted;
        return 0;
    }
    QMutexLocker locker(&m_imageColorSpaceMutex);
    const std::int64_t sourceBytes = std::int64_t(s.buffer.rowBytes) * s.buffer.height();
    const std::int64_t targetBytes = std::int64_t(converted->buffer.rowBytes) * converted->buffer.height();
    const std::int64_t payload = std::max(sourceBytes, targetBytes);
    if (payload > std::numeric_limits<std::int32_t>::max())
        return -1;
    IPCMemoryBuffer shared("imagecnvcolor", m_key.toStdString(), std::int32_t(payload), false);
    msgConverByteImageColorSpace m{};
    m.selector = selConverByteImageColorSpace;
    m.bounds = toWire(b);
    m.rowBytes = s.buffer.rowBytes;
    m.bytesPerChannel = 1;
    m.channels = s.buffer.channels;
    m.sourceMode = std::uint8_t(s.format.mode);
    m.sourceColourChannels = std::uint8_t(s.format.colourChannels);
    m.sourceAlpha = s.format.hasAlpha;
    m.targetMode = std::uint8_t(format.mode);
    m.targetColourChannels = std::uint8_t(format.colourChannels);
    m.targetAlpha = 0;
    writeNameField(m.bufferName, shared.currentName());
    if (!shared.intact())
        return -1;
    std::memcpy(shared.data(), s.buffer.data, std::size_t(sourceBytes));
    auto answer = sendRequestAwaitResponse<msgConverByteImageColorSpaceResponse>(m);
    const VTResult result = hostStatusToResult(answer->value);
    // On failure the caller keeps its own image.
    if (result != 0)
        return result;
    if (!shared.intact())
        return -1;
    std::memcpy(converted->buffer.data, shared.data(), std::size_t(targetBytes));
    image = converted;
    return 0;
}

void RemoteHostAdapter::colorCorrectForDisplay(Image<uchar>& image, const IntPoint* position,
                                               uchar* destination) {
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    const std::int64_t row = packedRowBytes(width, image.buffer.elementSize, image.buffer.channels);
    const std::int64_t total = row * height;
    if (total > std::numeric_limits<std::int32_t>::max())
        throw InterProcessException("IPC cannot create file mapping");
    const bool outRecreated = m_ccOut->grow(std::int32_t(total));
    msgColorCorrect m{};
    m.selector = selColorCorrect;
    const std::int32_t left = position ? std::max(0, position->x) : 0;
    const std::int32_t top = position ? std::max(0, position->y) : 0;
    m.rect = WireRect{left, left + width, top, top + height};
    m.rowBytes = image.buffer.rowBytes;
    m.bytesPerChannel = image.buffer.elementSize;
    m.channels = image.buffer.channels;
    m.bytesPerPixel = image.buffer.pixelBytes;
    m.mode = std::uint8_t(image.format.mode);
    m.colourChannels = std::uint8_t(image.format.colourChannels);
    m.hasAlpha = image.format.hasAlpha;
    writeNameField(m.outBufferName, m_ccOut->currentName());
    m.outRecreated = outRecreated;
    const std::size_t used = std::size_t(width) * std::size_t(image.buffer.pixelBytes);
    m_ccOut->requireIntact();
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(m_ccOut->data() + std::size_t(y) * std::size_t(row), image.rowPtr(image.bounds().top + y),
                    used);
    const std::int64_t resultBytes = std::int64_t(width) * 4 * height;
    m.writeBackInPlace = destination == nullptr;
    if (destination) {
        if (resultBytes > std::numeric_limits<std::int32_t>::max())
            throw InterProcessException("IPC cannot create file mapping");
        m.inRecreated = m_ccIn->grow(std::int32_t(resultBytes));
        writeNameField(m.inBufferName, m_ccIn->currentName());
    }
    m.rowBytes = std::int32_t(row);
    std::shared_ptr<msgColorCorrectResponse> answer;
    try {
        answer = sendRequestAwaitResponse<msgColorCorrectResponse>(m);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // Asked while painting: a link that failed (the host gone) must not throw
        // through the painter; the window is told of it by the host's watch.
        linkDebug(e.what());
        return;
    }
    if (answer->value != 0) {
        // The host could not correct them: the pixels stay as they were.
        linkDebug("Display colour correction failed in the host.");
        return;
    }
    (destination ? m_ccIn : m_ccOut)->requireIntact();
    if (destination) {
        std::memcpy(destination, m_ccIn->data(), std::size_t(resultBytes));
    } else {
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(image.rowPtr(image.bounds().top + y),
                        m_ccOut->data() + std::size_t(y) * std::size_t(row), used);
    }
}

} // namespace lustrane::link
