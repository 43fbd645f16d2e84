/*
 * Gives the filter its pictures, colours and list of files straight from image files on disk.
 * addFiles() just registers paths under new IDs; setCurrentImage() reads one of them, makes it the
 * source of later pixel reads, drops the former output and starts an 8-bit pyramid. Scaled reads
 * use a pyramid level when a suitable one exists and otherwise resample the picture itself, while
 * writeOutputPixels() gathers results in a separate buffer with the source's depth and channel
 * count. ImagePyramidDone tells listeners that the pyramid work has ended, whether or not it
 * produced levels.
 */
#include "app/StandaloneHostAdapter.h"

#include "app/codecs/ImageIOException.h"
#include "app/codecs/LocalColorConversion.h"
#include "app/codecs/SampleScaling.h"
#include "filter/ProductNames.h"
#include "render/ImageResize.h"

#include <QFileInfo>
#include "platform/CoreCount.h"

#include <algorithm>
#include <cstring>

namespace lustrane {

namespace {

// A copy of source with the given sample size (1 or 2 bytes): 16-bit model
// samples become 8-bit and back, rounded.
std::shared_ptr<VTImageBuffer> withElementSize(const VTImageBuffer& source, int elementSize) {
    auto out = std::make_shared<VTImageBuffer>(source.bounds, elementSize, source.channels);
    const std::size_t n = std::size_t(source.width()) * std::size_t(source.channels);
    // Rows are addressed one by one in both buffers, so their row strides need not agree.
    for (std::int32_t y = source.bounds.top; y < source.bounds.bottom; ++y) {
        const uchar* s = source.pixelAddress(source.bounds.left, y);
        uchar* d = out->pixelAddress(source.bounds.left, y);
        if (source.elementSize == elementSize) {
            std::memcpy(d, s, n * std::size_t(elementSize));
        } else if (elementSize == 1) {
            const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
            for (std::size_t i = 0; i < n; ++i)
                d[i] = model16To8(s16[i]);
        } else {
            auto* d16 = reinterpret_cast<std::uint16_t*>(d);
            // White is 32768 in the 16-bit model, not 65535. Adding 127 before the division rounds
            // to nearest: 1 gives 32895 / 255 = 129 and 255 gives exactly 32768. The product stays
            // far below the 32-bit limit.
            for (std::size_t i = 0; i < n; ++i)
                d16[i] = std::uint16_t((std::uint32_t(s[i]) * 32768u + 127u) / 255u);
        }
    }
    return out;
}

// Four channels mean RGB with alpha; any other count is described as plain RGB.
PixelFormat formatForChannels(int channels) { return PixelFormat::rgb(channels == 4); }

} // namespace

StandaloneHostAdapter::StandaloneHostAdapter(QObject* parent) : IHostAdapter(parent) {
    // Passes the pyramid's own completion on as ImagePyramidDone, the signal BuildImagePyramid()
    // emits itself when no pyramid gets built.
    connect(&m_pyramid, &ImagePyramid::PyramidCompleted, this, &IHostAdapter::ImagePyramidDone);
}
StandaloneHostAdapter::~StandaloneHostAdapter() = default;

Rect StandaloneHostAdapter::currentImageBounds() const { return m_image ? m_image->bounds : Rect(); }

PixelFormat StandaloneHostAdapter::currentPixelFormat() const {
    return formatForChannels(m_image ? m_image->channels : 3);
}

void StandaloneHostAdapter::convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to) {
    std::uint16_t in[4];
    // The input is copied first, so from and to may be the same array. Both must hold four
    // components.
    std::memcpy(in, from, sizeof in);
    if (fromSpace == toSpace) {
        std::memcpy(to, in, sizeof in);
        return;
    }
    // Every pair goes through RGB, so all four outputs are always written.
    std::uint16_t rgb[4];
    // If either step fails, the components are passed through unchanged, overwriting whatever the
    // second step may have left in the output.
    if (!localColorToRgb(fromSpace, in, rgb) || !localColorFromRgb(toSpace, rgb, to))
        std::memcpy(to, in, sizeof in);
}

int StandaloneHostAdapter::currentImageDepth() { return m_image ? m_image->elementSize : 1; }

QString StandaloneHostAdapter::currentImageName() {
    return m_images.contains(m_current) ? QFileInfo(m_images[m_current].path).fileName() : QString();
}

// The full-size mask read reports failure, while the scaled one below reports success and leaves
// the caller's mask as it was.
VTResult StandaloneHostAdapter::readMaskPixels(const Rect&, VTImageBuffer&) { return VTResult(-1); }

VTResult StandaloneHostAdapter::readScaledMaskPixels(SingleChannelImage<uchar>&, const IntSize&) {
    return VTResult(0);
}

// The size is that of the whole picture after scaling, and the destination's bounds pick a part of
// it: for a picture shown at 1000 by 750, a view may ask for just columns 200 to 600.
VTResult StandaloneHostAdapter::readScaledImage(Image<uchar>& destination, const IntSize& size, bool allowPyramid) {
    if (destination.bounds().isEmpty())
        return VTResult(0);
    const std::shared_ptr<Image<uchar>> level =
        allowPyramid ? m_pyramid.levelFor(Rect(0, 0, size.width, size.height)) : nullptr;
    // Without a level, or with one whose channel count differs from the destination's, the read
    // falls back to the full picture.
    if (!level || level->format.totalChannels != destination.format.totalChannels)
        return readScaledInputPixels(destination.buffer, size);
    // Only the destination's part, from the nearest level: a pan or a zoom
    // reads a view's worth of pixels, not the whole file.
    if (size.width == level->width() && size.height == level->height()) {
        destination.buffer.copyRectFrom(destination.bounds(), level->buffer);
        return VTResult(0);
    }
    // The level is resampled from its own bounds to the full scaled size, so the destination's
    // bounds keep their meaning whichever level was chosen.
    return resizeImage(destination.buffer, level->buffer, 1, formatForChannels(level->buffer.channels),
                       level->bounds(), Rect(0, 0, size.width, size.height), 1,
                       platform::usableCoreCount());
}

VTResult StandaloneHostAdapter::readScaledInputPixels(VTImageBuffer& destination, const IntSize& size) {
    if (!m_image)
        return VTResult(-1);
    try {
        std::shared_ptr<VTImageBuffer> source = m_image;
        // Depth is adapted to the destination, but a different channel count is refused below.
        if (source->elementSize != destination.elementSize)
            source = withElementSize(*m_image, destination.elementSize);
        if (source->channels != destination.channels)
            return VTResult(-1);
        if (size.width == source->width() && size.height == source->height()) {
            destination.copyRectFrom(destination.bounds, *source);
            return VTResult(0);
        }
        const Rect scaledBounds(0, 0, size.width, size.height);
        // The whole picture is resampled at the requested size and the destination's part is then
        // cut out, so the cost follows the scaled size, not the size of that part.
        VTImageBuffer scaled(scaledBounds, source->elementSize, source->channels);
        const VTResult r = resizeImage(scaled, *source, source->elementSize, formatForChannels(source->channels),
                                       source->bounds, scaledBounds, 1, platform::usableCoreCount());
        if (r != VTResult(0))
            return r;
        destination.copyRectFrom(destination.bounds, scaled);
        return VTResult(0);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a result code here, so callers need not catch the
        // exception.
        return VTResult(-108);
    }
}

VTResult StandaloneHostAdapter::readInputPixels(VTImageBuffer& destination) {
    if (!m_image)
        return VTResult(-1);
    // Asking for the picture's own size leads to the plain copy, with no resampling; a difference
    // in depth is still converted.
    return readScaledInputPixels(destination, IntSize{m_image->width(), m_image->height()});
}

VTResult StandaloneHostAdapter::writeOutputPixels(const VTImageBuffer& pixels) {
    if (!m_image)
        return VTResult(-1);
    // The output is made at the first write unless prepareOutputImage() was called before, and
    // later writes add to the same buffer. Pixels of another size in bytes are refused, not
    // converted.
    if (!m_output)
        prepareOutputImage(IntSize{m_image->width(), m_image->height()});
    if (!m_output || m_output->pixelBytes != pixels.pixelBytes)
        return VTResult(-1);
    m_output->copyRectFrom(pixels.bounds, pixels);
    return VTResult(0);
}

PixelFormat StandaloneHostAdapter::pixelFormat(const BufferPtr& image) {
    const BufferPtr& b = image ? image : m_image;
    return formatForChannels(b ? b->channels : 3);
}

VTResult StandaloneHostAdapter::convertImageColorSpace(std::shared_ptr<Image<uchar>>&, const PixelFormat&) {
    return VTResult(0);
}

void StandaloneHostAdapter::foregroundColor(int& space, std::uint16_t* components) {
    space = 0;
    // A fixed grey. Three components are written, so a fourth keeps the caller's value.
    components[0] = components[1] = components[2] = 170;
}

void StandaloneHostAdapter::backgroundColor(int& space, std::uint16_t* components) {
    space = 0;
    components[0] = components[1] = components[2] = 85;
}

void StandaloneHostAdapter::colorCorrectForDisplay(Image<uchar>& image, const IntPoint*, uchar* destination) {
    // Files are shown as sRGB on an sRGB display: nothing changes but the layout.
    if (!destination)
        return;
    const int channels = image.format.totalChannels;
    const bool alpha = image.format.hasAlpha;
    for (std::int32_t y = image.bounds().top; y < image.bounds().bottom; ++y) {
        const uchar* s = image.rowPtr(y);
        // Output rows are packed at width times 4 bytes and counted from the top of the bounds:
        // with a top of 10, row 10 goes to offset 0. The destination must hold width times height
        // times 4 bytes.
        uchar* d = destination + std::size_t(y - image.bounds().top) * std::size_t(image.width()) * 4;
        for (std::int32_t x = 0; x < image.width(); ++x, s += channels, d += 4) {
            // QImage::Format_ARGB32 memory order on a little-endian machine.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = alpha ? s[3] : 255;
        }
    }
}

bool StandaloneHostAdapter::setCurrentImage(int imageID, bool) {
    if (!m_images.contains(imageID))
        return false;
    m_lastError.clear();
    try {
        ImageIO io;
        io.readImage(m_images[imageID].path);
        // Assigned only after the read has succeeded, so a failed read leaves the former picture,
        // its output and its pyramid in use.
        m_image = io.currentImageBuffer();
    } catch (const ImageIOException& e) {
        m_lastError = e.message();
        return false;
    } catch (const std::bad_alloc&) {
        m_lastError = QStringLiteral("Ran out of memory.");
        return false;
    }
    // The old output has the former picture's size and depth; keeping it would let new results
    // land in it.
    m_output.reset();
    m_current = imageID;
    // The current ID is set before this call because ImagePyramidDone may be emitted from within
    // it, and listeners then already see the new picture.
    BuildImagePyramid();
    emit currentImageChanged(imageID);
    return true;
}

void StandaloneHostAdapter::setImageSettings(int imageID, const ParameterMap& settings) {
    if (!m_images.contains(imageID))
        return;
    m_images[imageID].settings = settings;
    m_images[imageID].hasSettings = true;
}

ParameterMap StandaloneHostAdapter::imageSettings(int imageID) {
    const auto it = m_images.constFind(imageID);
    // The flag tells settings that were stored, even empty ones, from none at all; the latter
    // yield a fresh parameter map.
    return it != m_images.constEnd() && it->hasSettings ? it->settings : newParameterMap();
}

QString StandaloneHostAdapter::imageName(int imageID) {
    const auto it = m_images.constFind(imageID);
    // This is the full absolute path, whereas currentImageName() gives the file name alone.
    return it != m_images.constEnd() ? it->path : QString();
}

int StandaloneHostAdapter::imageTag(int imageID) {
    const auto it = m_images.constFind(imageID);
    return it != m_images.constEnd() ? it->tag : 0;
}

QString StandaloneHostAdapter::hostNameAndVersion() { return ProductNames::applicationTitle(); }

void StandaloneHostAdapter::prepareOutputImage(const IntSize& size) {
    if (!m_image)
        return;
    // Replaces any earlier output, along with what had been written to it.
    m_output = std::make_shared<VTImageBuffer>(Rect(0, 0, size.width, size.height), m_image->elementSize,
                                               m_image->channels);
}

std::shared_ptr<Image<uchar>> StandaloneHostAdapter::loadImageFile(int imageID, const PixelFormat& requested) {
    if (!m_images.contains(imageID))
        return nullptr;
    try {
        ImageIO io;
        // The file is read afresh, leaving the current picture, its output and the last error
        // untouched.
        io.readImage(m_images[imageID].path);
        auto pixels = withElementSize(*io.currentImageBuffer(), 1);
        // A request for 3 or 4 channels is honoured; any other count means the file's own format.
        const PixelFormat want =
            requested.totalChannels == 4 || requested.totalChannels == 3 ? requested.normalized() : io.currentFormat();
        auto image = std::make_shared<Image<uchar>>(want, pixels->bounds);
        const int from = pixels->channels, to = want.totalChannels;
        for (std::int32_t y = pixels->bounds.top; y < pixels->bounds.bottom; ++y) {
            const uchar* s = pixels->pixelAddress(pixels->bounds.left, y);
            uchar* d = image->rowPtr(y);
            for (std::int32_t x = 0; x < pixels->width(); ++x, s += from, d += to) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                // A file without alpha becomes opaque when alpha is wanted. In the other direction
                // alpha is dropped and the colours stay as they are.
                if (to == 4)
                    d[3] = from == 4 ? s[3] : 255;
            }
        }
        return image;
    } catch (const ImageIOException&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void StandaloneHostAdapter::removeImages(const QList<int>& ids) {
    QList<int> removed;
    // Unknown IDs are skipped and a repeated one counts once, so the signal names just what was
    // really removed. Removing the current picture leaves none current; no other takes its place.
    for (int id : ids)
        if (m_images.remove(id)) {
            m_order.removeAll(id);
            removed << id;
            if (id == m_current) {
                m_current = -1;
                m_image.reset();
                m_output.reset();
                DestroyImagePyramid();
            }
        }
    if (!removed.isEmpty())
        emit FilesRemoved(removed);
}

void StandaloneHostAdapter::addFiles(const QStringList& paths) {
    QList<int> added;
    for (const QString& path : paths) {
        // IDs grow and are not reused after a removal, so an old ID cannot come to mean another
        // file. The same path added twice gets two entries.
        const int id = m_nextID++;
        // The path is made absolute now, so a later change of working directory does not matter.
        // The file itself is not opened until it is needed.
        m_images.insert(id, Entry{QFileInfo(path).absoluteFilePath(), ParameterMap(), false, 0});
        m_order << id;
        added << id;
    }
    if (!added.isEmpty())
        emit FilesAdded(added);
}

// Renders the whole list in the order the files were added, not just the current picture.
void StandaloneHostAdapter::onOK() { emit RenderFiles(m_order); }
void StandaloneHostAdapter::onCancel() { emit exitApplication(); }
void StandaloneHostAdapter::onFinishedRendering(int, int) {}
// Scaled reads resample the whole file; there is no pyramid to wait for.
void StandaloneHostAdapter::BuildImagePyramid() {
    // Levels of the former picture go first, or scaled reads could still be served from them.
    DestroyImagePyramid();
    if (m_image) {
        try {
            // A 16-bit file is brought to 8 bits once here, not at every read.
            m_image8Pixels = m_image->elementSize == 1 ? m_image : withElementSize(*m_image, 1);
            m_image8 = std::make_shared<Image<uchar>>(formatForChannels(m_image->channels),
                                                      VTImageBuffer(*m_image8Pixels));
            if (m_pyramid.build(m_image8, nullptr) == VTResult(0))
                return; // PyramidCompleted follows
        } catch (const std::bad_alloc&) {
        }
        // A failed build is cleared away and the signal below still goes out, so a listener is not
        // left waiting; scaled reads can use the full picture instead.
        DestroyImagePyramid();
    }
    emit ImagePyramidDone();
}

void StandaloneHostAdapter::DestroyImagePyramid() {
    // Released in the reverse order of building: the pyramid, then the image it was built from,
    // then the pixels behind that image.
    m_pyramid.clear();
    m_image8.reset();
    m_image8Pixels.reset();
}

} // namespace lustrane
