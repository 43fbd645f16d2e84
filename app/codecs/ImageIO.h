#pragma once

#include "app/codecs/ImageFileInfo.h"
#include "image/PixelFormat.h"
#include "image/VTImageBuffer.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace lustrane {

class DecodeSink;

// Reads and writes JPEG and TIFF files, chosen by the file name's suffix.
//
// Images are handed out in the working layout of the standalone host: RGB with
// an optional alpha sample, 8 or 16 bits (16-bit samples on the model's 0..32768
// scale). CMYK and grey files are converted on read (through the embedded
// profile when there is one) and back into the original's model on write, so
// a grey or CMYK file gives a grey or CMYK result. `AsStored` reads keep the
// file's own model and channel order.
class ImageIO {
public:
    enum class Layout { Working, AsStored };

    // Hooks of a read that hands its rows on as they decode, or of a write that takes the rows
    // as they are made, so that neither needs the whole picture at once. Each is called on the
    // thread that reads or writes; a hook not set is not called.
    struct RowFlow {
        // Read: room for the picture is made; its rows are not there yet.
        std::function<void(const std::shared_ptr<VTImageBuffer>&)> begun;
        // Read: before row y decodes, waits until it may; false ends the read as Cancelled.
        std::function<bool(std::int32_t y)> mayDecode;
        // Read: rows [0, rows) are there.
        std::function<void(std::int32_t rows)> decoded;
        // Write: waits until rows [0, rows) are final; false ends the write as Cancelled.
        std::function<bool(std::int32_t rows)> ready;
        // Write: rows [0, rows) were taken and are not read again.
        std::function<void(std::int32_t rows)> taken;
        // Write: asked once the file is whole; false drops it instead of putting it in place.
        std::function<bool()> keep;
    };

    ImageIO() = default;

    // Reads the file into the current image. Throws ImageIOException on a read
    // or format error, std::bad_alloc when memory runs out.
    void readImage(const QString& path, Layout layout = Layout::Working, const RowFlow* flow = nullptr);
    // The same from bytes in memory; type chosen by name's suffix. name is only
    // used in messages (and for the type).
    void readImageData(const std::uint8_t* data, std::size_t size, const QString& name,
                       Layout layout = Layout::Working, const RowFlow* flow = nullptr);

    std::shared_ptr<VTImageBuffer> currentImageBuffer() const { return m_buffer; }
    // Drops the current image (its memory goes once no one else holds it).
    void releaseImage() { m_buffer.reset(); }
    PixelFormat currentFormat() const { return m_format; }
    const ImageFileInfo& currentInfo() const { return m_info; }
    // Empty unless the last read gave a picture from a damaged file: then what is wrong.
    const QString& readWarning() const { return m_warning; }
    // Asked now and then while a file decodes; true ends the read with a
    // Cancelled error, so a cancel need not wait for a huge picture.
    void setStopRequest(std::function<bool()> stop) { m_stop = std::move(stop); }

    // Writes buffer (working layout) as outputPath's type, in the colour model,
    // metadata and (for TIFF) bit depth and compression of originalPath when
    // that is a readable image. quality 0..1 is the JPEG quality. Goes through
    // a temporary file in the target folder that then replaces outputPath.
    // A 16-bit TIFF written from a 16-bit TIFF original keeps the original's
    // samples where buffer still holds them as the original gave them.
    void writeImage(const QString& originalPath, const QString& outputPath,
                    const std::shared_ptr<VTImageBuffer>& buffer, float quality,
                    const RowFlow* flow = nullptr) const;

    // Lower level: writes buffer, whose samples are laid out as bufferFormat
    // (working RGB(A) or grey, or info.storedFormat itself), as info says.
    static void writeFile(const QString& path, const VTImageBuffer& buffer, const PixelFormat& bufferFormat,
                          const ImageFileInfo& info, float quality, const RowFlow* flow = nullptr);

    // The header and metadata of a file, without its pixels.
    static ImageFileInfo readInfo(const QString& path);

    static bool isJpegName(const QString& path);
    static bool isTiffName(const QString& path);
    static bool isSupportedName(const QString& path) { return isJpegName(path) || isTiffName(path); }

    // With this set, RGB results written without an embedded profile get the
    // sRGB profile, so other programs show them as this one did.
    static void setTagUntaggedAsSrgb(bool tag);
    static bool tagsUntaggedAsSrgb();

    // No image whose pixels need more bytes than this is opened.
    static void setMaxImageBytes(std::int64_t bytes);
    static std::int64_t maxImageBytes();

private:
    // writeFile, keeping the samples of original (the file the buffer was read from, or none)
    // that the buffer still holds as it gave them.
    static void write(const QString& path, const VTImageBuffer& buffer, const PixelFormat& bufferFormat,
                      const ImageFileInfo& info, float quality, const RowFlow* flow, const QString& original);
    void decode(const QString& name, Layout layout, const RowFlow* flow,
                const std::function<void(DecodeSink&)>& decoder);

    std::shared_ptr<VTImageBuffer> m_buffer;
    PixelFormat m_format;
    ImageFileInfo m_info;
    QString m_warning;
    std::function<bool()> m_stop;
};

} // namespace lustrane
