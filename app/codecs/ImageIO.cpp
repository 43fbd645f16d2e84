/*
 * Reads JPEG and TIFF files into a VTImageBuffer and writes buffers back, leaving the file formats
 * to the codecs. On reading, decode() gives the codec a BufferSink, which allocates the buffer,
 * converts rows to RGB when asked and brings 16-bit samples to the model's scale. On writing,
 * write() gives the codec a BufferSource for the reverse, and the codec fills a temporary file
 * that is renamed over the target at the end. A RowFlow lets the caller follow or stop the rows.
 * The size limit, the tagging switch and the set of swept folders are shared by the whole process.
 */
#include "app/codecs/ImageIO.h"

#include "app/codecs/ColourTransform.h"
#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageIOException.h"
#include "app/codecs/KeptFileSamples.h"
#include "app/codecs/SampleScaling.h"
#include "platform/FileLock.h"
#include "platform/MappedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lcms2.h>

#include <sys/stat.h>
#include <unistd.h>

namespace lustrane {

namespace {

// Half the physical memory, but at most 16 GiB: a machine with 12 GiB gets 6, one with 64 GiB gets
// 16. When the system does not tell, 8 GiB is assumed, which gives 4.
std::int64_t defaultMaxImageBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    std::int64_t physical = pages > 0 && pageSize > 0 ? std::int64_t(pages) * pageSize : (std::int64_t(8) << 30);
    return std::min<std::int64_t>(physical / 2, std::int64_t(16) << 30);
}

std::atomic<std::int64_t>& maxBytes() {
    // Atomic, so that the limit can be changed while another thread checks a size against it.
    static std::atomic<std::int64_t> value{defaultMaxImageBytes()};
    return value;
}


template <class T>
constexpr std::uint32_t fileFull() {
    return sizeof(T) == 1 ? 255u : 65535u;
}

// Colour conversions on file-scale samples (0..255 or 0..65535) without a
// profile. Grey from RGB keeps r = g = b exact; CMYK from RGB puts all the grey
// into K, and RGB from CMYK undoes it.
template <class T>
void greyToRgb(const T* in, T* out, std::int32_t n, bool alpha) {
    const int si = alpha ? 2 : 1, so = alpha ? 4 : 3;
    for (std::int32_t x = 0; x < n; ++x, in += si, out += so) {
        out[0] = out[1] = out[2] = in[0];
        if (alpha)
            out[3] = in[1];
    }
}

template <class T>
void rgbToGrey(const T* in, T* out, std::int32_t n, bool alpha) {
    const int si = alpha ? 4 : 3, so = alpha ? 2 : 1;
    for (std::int32_t x = 0; x < n; ++x, in += si, out += so) {
        // The weights add up to 1000 and the 500 rounds to nearest, so r = g = b = v gives (1000v
        // + 500) / 1000 = v.
        out[0] = T((299ull * in[0] + 587ull * in[1] + 114ull * in[2] + 500) / 1000);
        if (alpha)
            out[1] = in[3];
    }
}

template <class T>
void cmykToRgb(const T* in, T* out, std::int32_t n, bool alpha) {
    constexpr std::uint64_t F = fileFull<T>();
    const int si = alpha ? 5 : 4, so = alpha ? 4 : 3;
    for (std::int32_t x = 0; x < n; ++x, in += si, out += so) {
        // The share that black leaves to the other inks. In 8 bits, C = 51 and K = 55 give k = 200
        // and R = (204 * 200 + 127) / 255 = 160.
        const std::uint64_t k = F - in[3];
        for (int c = 0; c < 3; ++c)
            out[c] = T(((F - in[c]) * k + F / 2) / F);
        if (alpha)
            out[3] = in[4];
    }
}

template <class T>
void rgbToCmyk(const T* in, T* out, std::int32_t n, bool alpha) {
    constexpr std::uint64_t F = fileFull<T>();
    const int si = alpha ? 4 : 3, so = alpha ? 5 : 4;
    for (std::int32_t x = 0; x < n; ++x, in += si, out += so) {
        // The strongest channel fixes K and the inks are taken relative to it: R = 160 with a
        // maximum of 200 gives K = 55 and C = (40 * 255 + 100) / 200 = 51, which cmykToRgb turns
        // back into 160. Black has no maximum to divide by, so it becomes K alone.
        const std::uint64_t mx = std::max({in[0], in[1], in[2]});
        out[3] = T(F - mx);
        for (int c = 0; c < 3; ++c)
            out[c] = mx == 0 ? T(0) : T(((mx - in[c]) * F + mx / 2) / mx);
        if (alpha)
            out[4] = in[3];
    }
}

template <class T>
void convertModel(int fromMode, int toMode, const T* in, T* out, std::int32_t n, bool alpha,
                  const ColourTransform* transform) {
    // A profile transform takes precedence over the arithmetic. It must have been created for the
    // same direction, sample size and alpha as this call, since nothing here can check that.
    if (transform) {
        transform->apply(in, out, n);
        return;
    }
    // Pairs other than these four leave the output unwritten, so callers must not ask for them.
    if (fromMode == PixelFormat::kModeGray && toMode == PixelFormat::kModeRGB)
        greyToRgb(in, out, n, alpha);
    else if (fromMode == PixelFormat::kModeRGB && toMode == PixelFormat::kModeGray)
        rgbToGrey(in, out, n, alpha);
    else if (fromMode == PixelFormat::kModeCMYK && toMode == PixelFormat::kModeRGB)
        cmykToRgb(in, out, n, alpha);
    else if (fromMode == PixelFormat::kModeRGB && toMode == PixelFormat::kModeCMYK)
        rgbToCmyk(in, out, n, alpha);
}

// The file-creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t processUmask() {
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is printed in octal, so "0022" has to be read with base 8.
                const int mask = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    }
    // The usual mask, for when the status file cannot be read or has no such line.
    return 022;
}

[[noreturn]] void tooLarge(const QString& name) {
    throw ImageIOException(ImageIOException::Kind::TooLarge,
                           QString("The image \"%1\" is too large to open.").arg(name));
}

[[noreturn]] void stoppedAt(const QString& name) {
    throw ImageIOException(ImageIOException::Kind::Cancelled,
                           QString("Stopped while \"%1\" was read or written.").arg(name));
}

[[noreturn]] void notJpegOrTiff(const QString& name) {
    throw ImageIOException(ImageIOException::Kind::UnsupportedFormat,
                           QString("The file \"%1\" is neither a JPEG nor a TIFF file.").arg(name));
}

// Takes decoded rows into an owned VTImageBuffer of the requested layout.
class BufferSink : public DecodeSink {
public:
    BufferSink(ImageIO::Layout layout, const QString& name, const std::function<bool()>& stop,
               const ImageIO::RowFlow* flow)
        : m_layout(layout), m_name(name), m_stop(stop), m_flow(flow) {}
    void warn(const QString& text) override { m_warning = text; }
    bool stopRequested() override { return m_stop && m_stop(); }
    QString m_warning;

    // begin() repeats this check, so no buffer is made for a refused size even if the decoder did
    // not ask beforehand.
    void checkSize(const ImageFileInfo& info) override {
        const PixelFormat& s = info.storedFormat;
        const PixelFormat target = m_layout == ImageIO::Layout::AsStored
                                       ? s
                                       : PixelFormat::make(PixelFormat::kModeRGB, 3, s.hasAlpha);
        const int bytes = info.bitsPerSample / 8;
        // Counted in 64 bits and for the decoded layout, not the stored one: grey read as RGB
        // takes three times the samples. 10000 x 5000 pixels of 16-bit RGB come to 300000000
        // bytes.
        const std::int64_t total = std::int64_t(info.width) * info.height * target.totalChannels * bytes;
        // Sides of zero or less are caught first, so the divisions that follow never divide by
        // zero. The last test keeps the padded row length within a signed 32-bit value.
        if (info.width <= 0 || info.height <= 0 ||
            total / info.height / info.width != target.totalChannels * bytes ||
            total > ImageIO::maxImageBytes() ||
            VTImageBuffer::paddedRowBytes(info.width, bytes, target.totalChannels) > 0x7FFFFFFF)
            tooLarge(m_name);
    }

    void begin(const ImageFileInfo& info) override {
        checkSize(info);
        m_info = info;
        const PixelFormat& s = info.storedFormat;
        m_target = m_layout == ImageIO::Layout::AsStored ? s : PixelFormat::make(PixelFormat::kModeRGB, 3, s.hasAlpha);
        m_bytes = info.bitsPerSample / 8;
        m_buffer = std::make_shared<VTImageBuffer>(Rect(0, 0, info.width, info.height), m_bytes,
                                                   m_target.totalChannels);
        platform::adviseLargePages(m_buffer->data, std::size_t(m_buffer->rowBytes) * std::size_t(info.height));
        // Rows that already have the target's colour model are decoded straight into the buffer.
        // Others go through a scratch row, because their pixels have another number of samples.
        m_convert = s.mode != m_target.mode;
        if (m_convert) {
            m_scratchRow = std::size_t(info.width) * s.totalChannels * m_bytes;
            m_scratch.resize(m_scratchRow * kRowsBeforeCommit);
            // Only CMYK uses the embedded profile here. If it is missing or damaged, create()
            // returns null and convertModel falls back to the plain arithmetic.
            if (s.mode == PixelFormat::kModeCMYK)
                m_transform = ColourTransform::create(info.iccProfile, ColourTransform::Direction::CmykToRgb,
                                                      info.bitsPerSample, s.hasAlpha);
        }
        // The caller shares the buffer before any row is in it; the decoded callback later tells
        // how many rows are complete.
        if (m_flow && m_flow->begun)
            m_flow->begun(m_buffer);
    }

    std::uint8_t* row(std::int32_t y) override {
        // A refusal ends the whole decode: the Cancelled exception passes through the codec to the
        // caller of decode().
        if (m_flow && m_flow->mayDecode && !m_flow->mayDecode(y))
            stoppedAt(m_name);
        return m_convert ? scratchRow(y) : m_buffer->pixelAddress(0, y);
    }

    // The row length must match exactly, because the codec writes several rows as one block and
    // padding in the buffer would shift every row after the first.
    std::uint8_t* contiguousRows(std::int32_t y, std::int32_t rows, std::size_t rowBytes) override {
        // Rows handed on one by one each pass row() and commit() in order.
        if (m_flow || m_convert || std::size_t(m_buffer->rowBytes) != rowBytes || y < 0 || rows < 1 ||
            y + rows > m_info.height)
            return nullptr;
        return m_buffer->pixelAddress(0, y);
    }

    // Without a colour change a commit touches nothing but its own row.
    bool takesRowsInParallel() const override { return !m_convert && !m_flow; }

    void commit(std::int32_t y) override {
        std::uint8_t* dst = m_buffer->pixelAddress(0, y);
        const int mode = m_info.storedFormat.mode;
        const bool alpha = m_info.storedFormat.hasAlpha;
        // Without a conversion the decoder has already written its samples into dst.
        if (m_convert) {
            if (m_bytes == 1)
                convertModel(mode, m_target.mode, scratchRow(y), dst, m_info.width, alpha, m_transform.get());
            else
                convertModel(mode, m_target.mode, reinterpret_cast<const std::uint16_t*>(scratchRow(y)),
                             reinterpret_cast<std::uint16_t*>(dst), m_info.width, alpha, m_transform.get());
        }
        // This comes last because the conversions above, with or without a profile, work on the
        // file's 0..65535 scale. It changes the finished row in place, so a row must be committed
        // exactly once.
        if (m_bytes == 2) {
            auto* p = reinterpret_cast<std::uint16_t*>(dst);
            const std::size_t n = std::size_t(m_info.width) * m_target.totalChannels;
            for (std::size_t i = 0; i < n; ++i)
                p[i] = fileToModel16(p[i]);
        }
        // Passes a count of finished rows, not an index. It is right only while rows are committed
        // in order, which is why a flow turns off parallel commits.
        if (m_flow && m_flow->decoded)
            m_flow->decoded(y + 1);
    }

    std::shared_ptr<VTImageBuffer> m_buffer;
    PixelFormat m_target;
    ImageFileInfo m_info;

private:
    ImageIO::Layout m_layout;
    QString m_name;
    std::function<bool()> m_stop;
    // Not owned, and null when the caller does not follow the rows; it must stay valid for the
    // whole decode.
    const ImageIO::RowFlow* m_flow;
    int m_bytes = 1;
    bool m_convert = false;
    // A decoder may ask for several rows before it commits them: each has a scratch row of its own.
    std::uint8_t* scratchRow(std::int32_t y) {
        // Row 17 uses slot 1 again, and by then row 1 has been committed, since a decoder holds at
        // most 16 uncommitted rows.
        return m_scratch.data() + std::size_t(y % kRowsBeforeCommit) * m_scratchRow;
    }

    std::vector<std::uint8_t> m_scratch;
    std::size_t m_scratchRow = 0;
    std::unique_ptr<ColourTransform> m_transform;
};

// Gives rows of a buffer in the stored layout and scale of a file.
class BufferSource : public EncodeSource {
public:
    BufferSource(const VTImageBuffer& buffer, const PixelFormat& bufferFormat, const ImageFileInfo& info,
                 const ImageIO::RowFlow* flow, const QString& name, KeptFileSamples* kept)
        : m_buffer(buffer), m_from(bufferFormat), m_info(info), m_flow(flow), m_name(name), m_kept(kept) {
        const PixelFormat& s = info.storedFormat;
        m_outBytes = info.bitsPerSample / 8;
        // Scale first (into the buffer's layout), then change the colour model.
        m_convert = m_from.mode != s.mode;
        // A direct row needs at most the change between the two 16-bit scales: colour model,
        // sample size and channel count all agree.
        m_direct = !m_convert && m_buffer.elementSize == m_outBytes && m_from.totalChannels == s.totalChannels;
        m_scaled.resize(std::size_t(info.width) * m_from.totalChannels * m_outBytes);
        // The colour change keeps the buffer's alpha, not the file's, so this row is sized for the
        // former; fitAlpha settles the difference afterwards.
        m_converted.resize(std::size_t(info.width) * (s.colourChannels + (m_from.hasAlpha ? 1 : 0)) * m_outBytes);
        m_out.resize(std::size_t(info.width) * s.totalChannels * m_outBytes);
        if (m_convert && s.mode == PixelFormat::kModeCMYK)
            m_transform = ColourTransform::create(info.iccProfile, ColourTransform::Direction::RgbToCmyk,
                                                  info.bitsPerSample, m_from.hasAlpha);
    }

    // Rows that need no colour or layout change use no scratch rows; rows that come as they are
    // made are taken in order.
    bool givesRowsInParallel() const override { return m_direct && !m_flow; }

    void copyRow(std::int32_t y, std::uint8_t* dst, std::size_t bytes) override {
        awaitRow(y);
        // The common 16-bit case scales straight into the encoder's buffer.
        if (m_direct && m_outBytes == 2) {
            // The bounds of a buffer need not start at 0, while y counts from the first row of the
            // file.
            auto* in = reinterpret_cast<const std::uint16_t*>(
                m_buffer.pixelAddress(m_buffer.bounds.left, m_buffer.bounds.top + y));
            auto* out = reinterpret_cast<std::uint16_t*>(dst);
            const std::size_t n = bytes / 2;
            for (std::size_t i = 0; i < n; ++i)
                out[i] = modelToFile16(in[i]);
            if (m_kept)
                m_kept->keep(y, in, out);
            return;
        }
        // row() calls awaitRow(y) again, which returns at once because y is already below
        // m_awaited, so the flow's callbacks run once for the row.
        std::memcpy(dst, row(y), bytes);
    }

    const std::uint8_t* row(std::int32_t y) override {
        awaitRow(y);
        const std::uint8_t* src = m_buffer.pixelAddress(m_buffer.bounds.left, m_buffer.bounds.top + y);
        const std::size_t n = std::size_t(m_info.width) * m_from.totalChannels;
        const int inBytes = m_buffer.elementSize;
        // The pointer leads into the buffer itself, without a copy.
        if (m_direct && m_outBytes == 1)
            return src;
        if (inBytes == 1 && m_outBytes == 1) {
            std::memcpy(m_scaled.data(), src, n);
        } else if (inBytes == 2 && m_outBytes == 2) {
            auto* in = reinterpret_cast<const std::uint16_t*>(src);
            auto* out = reinterpret_cast<std::uint16_t*>(m_scaled.data());
            for (std::size_t i = 0; i < n; ++i)
                out[i] = modelToFile16(in[i]);
        } else if (inBytes == 2) {
            // The path of a 16-bit buffer saved as JPEG, for which write() sets 8 bits.
            auto* in = reinterpret_cast<const std::uint16_t*>(src);
            for (std::size_t i = 0; i < n; ++i)
                m_scaled[i] = model16To8(in[i]);
        } else {
            auto* out = reinterpret_cast<std::uint16_t*>(m_scaled.data());
            // 257 spreads 0..255 exactly over 0..65535: 128 becomes 32896 and 255 becomes 65535.
            for (std::size_t i = 0; i < n; ++i)
                out[i] = std::uint16_t(src[i] * 257u);
        }
        const PixelFormat& s = m_info.storedFormat;
        std::uint8_t* colour = m_scaled.data();
        // The conversion reads m_scaled and writes m_converted, as the two models may differ in
        // samples per pixel and could not share one row.
        if (m_convert) {
            if (m_outBytes == 1)
                convertModel(m_from.mode, s.mode, m_scaled.data(), m_converted.data(), m_info.width,
                             m_from.hasAlpha, m_transform.get());
            else
                convertModel(m_from.mode, s.mode, reinterpret_cast<const std::uint16_t*>(m_scaled.data()),
                             reinterpret_cast<std::uint16_t*>(m_converted.data()), m_info.width, m_from.hasAlpha,
                             m_transform.get());
            colour = m_converted.data();
        }
        std::uint8_t* out = colour;
        // An RGBA buffer saved as JPEG comes this way and loses the fourth sample of each pixel.
        if (m_from.hasAlpha != s.hasAlpha) {
            fitAlpha(colour, s.colourChannels, m_from.hasAlpha);
            out = m_out.data();
        }
        // Only 16-bit rows from a 16-bit buffer are passed on, after the colour and alpha changes,
        // so that out has the layout of the file.
        if (m_kept && inBytes == 2 && m_outBytes == 2)
            m_kept->keep(y, reinterpret_cast<const std::uint16_t*>(src),
                         reinterpret_cast<std::uint16_t*>(out));
        return out;
    }

private:
    // The encoder is done with the rows before y once it asks for row y.
    void awaitRow(std::int32_t y) {
        // A row that was waited for before needs no second wait.
        if (!m_flow || y < m_awaited)
            return;
        // Reported ahead of the wait below, so that the caller can act on the finished rows before
        // it has to provide the next one.
        if (m_flow->taken)
            m_flow->taken(y);
        // Takes a count of rows, so row 0 needs 1. A refusal throws, and on the way out write()
        // removes its temporary file.
        if (m_flow->ready && !m_flow->ready(y + 1))
            stoppedAt(m_name);
        m_awaited = y + 1;
    }

    // Copies colour samples from in (colour + optional alpha) into m_out in the
    // stored layout, adding an opaque alpha or dropping it.
    void fitAlpha(const std::uint8_t* in, int colour, bool inAlpha) {
        const PixelFormat& s = m_info.storedFormat;
        // Steps in samples, not bytes: from RGBA to RGB si is 4 and so is 3, from RGB to RGBA the
        // other way round.
        const int si = colour + (inAlpha ? 1 : 0), so = s.totalChannels;
        if (m_outBytes == 1) {
            for (std::int32_t x = 0; x < m_info.width; ++x) {
                std::memcpy(&m_out[std::size_t(x) * so], in + std::size_t(x) * si, std::size_t(colour));
                if (s.hasAlpha)
                    m_out[std::size_t(x) * so + colour] = inAlpha ? in[std::size_t(x) * si + colour] : 255;
            }
        } else {
            auto* o = reinterpret_cast<std::uint16_t*>(m_out.data());
            auto* i16 = reinterpret_cast<const std::uint16_t*>(in);
            for (std::int32_t x = 0; x < m_info.width; ++x) {
                std::memcpy(o + std::size_t(x) * so, i16 + std::size_t(x) * si, std::size_t(colour) * 2);
                if (s.hasAlpha)
                    o[std::size_t(x) * so + colour] = inAlpha ? i16[std::size_t(x) * si + colour] : 65535;
            }
        }
    }

    // A reference, like m_info: both must outlive this source.
    const VTImageBuffer& m_buffer;
    PixelFormat m_from;
    const ImageFileInfo& m_info;
    const ImageIO::RowFlow* m_flow;
    QString m_name;
    KeptFileSamples* m_kept;
    // One more than the highest row waited for so far.
    std::int32_t m_awaited = 0;
    int m_outBytes = 1;
    bool m_convert = false;
    bool m_direct = false;
    std::vector<std::uint8_t> m_scaled;
    std::vector<std::uint8_t> m_converted;
    std::vector<std::uint8_t> m_out;
    std::unique_ptr<ColourTransform> m_transform;
};

// An opened file whose bytes are read as they are wanted.
class OpenFile {
public:
    // Throws instead of leaving an unopened object, so users of descriptor() and size() need not
    // check for one.
    explicit OpenFile(const QString& path) {
        if (!m_file.open(QFile::encodeName(path).toStdString()))
            throw ImageIOException(ImageIOException::Kind::OpenFailed,
                                   QString("Cannot open the file \"%1\": %2")
                                       .arg(path, QString::fromLocal8Bit(m_file.errorText().c_str())));
    }
    int descriptor() const { return m_file.descriptor(); }
    std::size_t size() const { return m_file.size(); }

private:
    platform::RegularFile m_file;
};

// The file's bytes, all read at once.
class FileBytes {
public:
    explicit FileBytes(const QString& path, bool whole = true) {
        if (!m_file.open(QFile::encodeName(path).toStdString(), whole))
            throw ImageIOException(ImageIOException::Kind::OpenFailed,
                                   QString("Cannot open the file \"%1\": %2")
                                       .arg(path, QString::fromLocal8Bit(m_file.errorText().c_str())));
    }
    // Replaces a null pointer by the address of an empty string, so the codecs always get a valid
    // pointer.
    const std::uint8_t* data() const { return m_file.data() ? m_file.data() : reinterpret_cast<const std::uint8_t*>(""); }
    std::size_t size() const { return m_file.size(); }

private:
    platform::MappedFile m_file;
};

// Removes the temporary file unless it was moved into place.
struct TemporaryPath {
    // Stays empty until the file exists, and then there is nothing to remove.
    QString path;
    bool keep = false;
    platform::FileLock lock; // shows a later run that a live process writes it
    // Runs on every way out of write() once the object exists: an exception from the codec, a
    // caller that declines the result, or success.
    ~TemporaryPath() {
        lock.release();
        if (!keep && !path.isEmpty())
            QFile::remove(path);
    }
};

// Our temporary files: "." + base + ".lustrane7-" + six letters or digits + "." + image suffix.
constexpr char kTemporaryTag[] = ".lustrane7-";
// sizeof also counts the terminating NUL; without it the tag has 11 characters.
constexpr int kTemporaryTagLength = int(sizeof kTemporaryTag) - 1;
constexpr int kMaxNameBytes = 255;

bool isOwnTemporaryName(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length < 2 || name[0] != '.')
        return false;
    // Cannot be null, as the name starts with a dot. The suffixes below are those of isJpegName
    // and isTiffName; a new one must be added here too, or its abandoned temporary files would not
    // be recognised.
    const char* dot = std::strrchr(name, '.');
    const QString suffix = QString::fromLatin1(dot + 1).toLower();
    if (suffix != "jpg" && suffix != "jpeg" && suffix != "jpe" && suffix != "tif" && suffix != "tiff")
        return false;
    // With the base "a" and the suffix "jpg" the last dot is at index 19, so the six random
    // characters start at 13 and the tag at 2. The minimum of 12 leaves the tag room behind the
    // leading dot and keeps the comparison from reading before the name.
    const std::ptrdiff_t random = (dot - name) - 6;
    if (random < kTemporaryTagLength + 1 || std::strncmp(name + random - kTemporaryTagLength, kTemporaryTag,
                                                         std::size_t(kTemporaryTagLength)) != 0)
        return false;
    for (int i = 0; i < 6; ++i) {
        const char c = name[random + i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A killed run leaves its temporary file; the first write into a folder
// removes those that no live process holds.
void removeStaleTemporaryFiles(const QString& folder) {
    static QMutex mutex;
    static QSet<QString> swept;
    {
        // Held only for the lookup, so that a slow folder does not hold up writes into others. The
        // folder is entered before it is swept, so a second writer neither sweeps it again nor
        // waits.
        QMutexLocker locker(&mutex);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    platform::removeUnheldFiles(QFile::encodeName(folder).toStdString(), &isOwnTemporaryName, 5);
}

// The temporary file's template: the base name is shortened so that the whole
// name stays within the file system's 255 bytes.
QString temporaryTemplate(const QFileInfo& target) {
    const QString suffix = target.suffix();
    QString base = target.completeBaseName();
    // The limit applies to encoded bytes, not characters. With the suffix "jpg" the fixed parts
    // take 1 + 11 + 6 + 4 = 22 bytes, which leaves 233 for the base.
    auto bytes = [&] { return QFile::encodeName("." + base + kTemporaryTag + "XXXXXX." + suffix).size(); };
    // A character beyond the 16-bit range takes two QChars, and both must go: half a pair could
    // not be encoded.
    while (!base.isEmpty() && bytes() > kMaxNameBytes)
        base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return "." + base + kTemporaryTag + "XXXXXX." + suffix;
}

// Where the picture goes: a link is written through, so that the file it points to
// gets the picture and the link stays a link. A new file or a broken link is
// written under its own name.
QString placedPath(const QString& path) {
    // Given no buffer, realpath allocates the result with malloc, so it is copied and then freed
    // here.
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return path;
    const QString placed = QFile::decodeName(resolved);
    std::free(resolved);
    return placed;
}

// The rename needs only the folder's permission, so a file that may not be
// written would be replaced without a word: refused, as an editor would.
// The owner's write bit counts even for root, who may write anything.
void refuseReadOnly(const QFileInfo& target, const QString& path) {
    struct stat st;
    const QByteArray name = QFile::encodeName(target.absoluteFilePath());
    // No file there yet, or none that can be examined, means nothing to refuse; later steps report
    // their own errors.
    if (::stat(name.constData(), &st) != 0)
        return;
    // access() adds what the owner's bit does not show, such as a file that belongs to another
    // user or a read-only file system.
    if ((st.st_mode & S_IWUSR) == 0 || ::access(name.constData(), W_OK) != 0)
        throw ImageIOException(ImageIOException::Kind::WriteFailed,
                               QString("Cannot write \"%1\": the file is read-only.").arg(path));
}

} // namespace

bool ImageIO::isJpegName(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == "jpg" || s == "jpeg" || s == "jpe";
}

bool ImageIO::isTiffName(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == "tif" || s == "tiff";
}

namespace {
std::atomic<bool> tagUntagged{false};

QByteArray srgbProfile() {
    // Built once and shared; the initialisation of a local static is safe when several threads get
    // here together.
    static const QByteArray bytes = [] {
        cmsHPROFILE p = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        QByteArray data;
        // The first call has no buffer and only reports the size; the second fills the array. If
        // either fails the result is empty, and the written file gets no profile.
        if (p && cmsSaveProfileToMem(p, nullptr, &size) && size > 0) {
            data.resize(int(size));
            if (!cmsSaveProfileToMem(p, data.data(), &size))
                data.clear();
        }
        if (p)
            cmsCloseProfile(p);
        // LittleCMS stamps the moment of creation into the header: a fixed date (and
        // no profile id, which would cover it) keeps our files the same from run to run.
        if (data.size() >= 100) {
            // Six big-endian 16-bit numbers, of which 0x07EA is 2026. They replace bytes 24 to 35
            // of the header, and the profile id takes up bytes 84 to 99, which is why at least 100
            // bytes are required.
            static const char date[12] = {0x07, char(0xEA), 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}; // 2026-01-01
            data.replace(24, int(sizeof date), QByteArray(date, int(sizeof date)));
            data.replace(84, 16, QByteArray(16, '\0'));
        }
        return data;
    }();
    return bytes;
}
} // namespace

void ImageIO::setTagUntaggedAsSrgb(bool tag) { tagUntagged.store(tag); }
bool ImageIO::tagsUntaggedAsSrgb() { return tagUntagged.load(); }

void ImageIO::setMaxImageBytes(std::int64_t bytes) { maxBytes().store(bytes); }
std::int64_t ImageIO::maxImageBytes() { return maxBytes().load(); }

void ImageIO::readImage(const QString& path, Layout layout, const RowFlow* flow) {
    if (!isSupportedName(path))
        notJpegOrTiff(path);
    if (isTiffName(path)) {
        // A TIFF's strips or tiles are read as their rows are decoded: the file is never whole
        // in memory beside its picture.
        const OpenFile file(path);
        // decode() runs the function before it returns, so the file and the names captured by
        // reference are still there.
        decode(path, layout, flow, [&](DecodeSink& sink) {
            TiffCodec::readFile(file.descriptor(), file.size(), path, sink);
        });
        return;
    }
    FileBytes bytes(path);
    readImageData(bytes.data(), bytes.size(), path, layout, flow);
}

void ImageIO::readImageData(const std::uint8_t* data, std::size_t size, const QString& name, Layout layout,
                            const RowFlow* flow) {
    if (!isSupportedName(name))
        notJpegOrTiff(name);
    decode(name, layout, flow, [&](DecodeSink& sink) {
        // The name alone chooses the codec; the bytes are not examined here.
        if (isJpegName(name))
            JpegCodec::read(data, size, name, sink);
        else
            TiffCodec::read(data, size, name, sink);
    });
}

void ImageIO::decode(const QString& name, Layout layout, const RowFlow* flow,
                     const std::function<void(DecodeSink&)>& decoder) {
    m_warning.clear();
    BufferSink sink(layout, name, m_stop, flow);
    decoder(sink);
    // Reached only when the decoder did not throw. A failed or stopped read therefore leaves the
    // previous buffer, format and info in place, though the warning has been cleared.
    m_buffer = sink.m_buffer;
    m_format = sink.m_target;
    m_info = sink.m_info;
    m_warning = sink.m_warning;
}

ImageFileInfo ImageIO::readInfo(const QString& path) {
    if (!isSupportedName(path))
        notJpegOrTiff(path);
    if (isTiffName(path)) {
        const OpenFile file(path);
        return TiffCodec::readFileInfo(file.descriptor(), file.size(), path);
    }
    FileBytes bytes(path, false);
    return isJpegName(path) ? JpegCodec::readInfo(bytes.data(), bytes.size(), path)
                            : TiffCodec::readInfo(bytes.data(), bytes.size(), path);
}

// Settles how the file is stored and leaves the writing to write(). A readable original supplies
// its profile, resolution, XMP, compression and colour model, while the buffer decides alpha and
// sample size: an RGB buffer with a CMYK original is stored as CMYK.
void ImageIO::writeImage(const QString& originalPath, const QString& outputPath,
                         const std::shared_ptr<VTImageBuffer>& buffer, float quality,
                         const RowFlow* flow) const {
    if (!buffer || buffer->channels < 1 || buffer->channels > 4 || (buffer->elementSize != 1 && buffer->elementSize != 2))
        throw ImageIOException(ImageIOException::Kind::WriteFailed,
                               QString("Cannot write \"%1\": the image has no usable pixels.").arg(outputPath));
    // The channel count alone tells the layout: 1 is grey, 2 grey with alpha, 3 RGB, 4 RGB with
    // alpha. Four channels of CMYK would be taken for RGBA, so such a buffer has to go through
    // writeFile, which is told the format.
    const bool grey = buffer->channels <= 2;
    const bool alpha = buffer->channels == 2 || buffer->channels == 4;
    const PixelFormat bufferFormat =
        PixelFormat::make(grey ? PixelFormat::kModeGray : PixelFormat::kModeRGB, grey ? 1 : 3, alpha);
    ImageFileInfo info;
    bool haveOriginal = false;
    // An original that is gone or cannot be read is no error; the picture is then written with
    // default settings.
    if (!originalPath.isEmpty() && QFileInfo::exists(originalPath)) {
        try {
            info = readInfo(originalPath);
            haveOriginal = true;
        } catch (const ImageIOException&) {
            info = ImageFileInfo();
        }
    }
    if (!haveOriginal) {
        info.storedFormat = bufferFormat;
        info.compression = ImageFileInfo::Compression::Lzw;
    }
    // A grey buffer cannot be turned back into colour; write it as grey.
    if (grey)
        info.storedFormat = PixelFormat::make(PixelFormat::kModeGray, 1, alpha);
    else
        info.storedFormat = PixelFormat::make(info.storedFormat.mode, info.storedFormat.colourChannels, alpha);
    // The buffer's depth wins over the original's, so a 16-bit buffer makes a 16-bit TIFF even
    // from an 8-bit original.
    info.bitsPerSample = buffer->elementSize * 8;
    if (info.creatorTool.isEmpty())
        info.creatorTool = QStringLiteral("Lustrane 7");
    // Comes after the stored format is settled, because the test needs the final colour model. A
    // profile taken over from the original is kept.
    if (tagsUntaggedAsSrgb() && info.storedFormat.mode == PixelFormat::kModeRGB && info.iccProfile.isEmpty())
        info.iccProfile = srgbProfile();
    write(outputPath, *buffer, bufferFormat, info, quality, flow, haveOriginal ? originalPath : QString());
}

void ImageIO::writeFile(const QString& path, const VTImageBuffer& buffer, const PixelFormat& bufferFormat,
                        const ImageFileInfo& info, float quality, const RowFlow* flow) {
    write(path, buffer, bufferFormat, info, quality, flow, QString());
}

void ImageIO::write(const QString& path, const VTImageBuffer& buffer, const PixelFormat& bufferFormat,
                    const ImageFileInfo& given, float quality, const RowFlow* flow, const QString& original) {
    // A copy, because the size is taken from the buffer whatever the caller's info says, and the
    // format may be changed to suit the file type.
    ImageFileInfo info = given;
    info.width = buffer.width();
    info.height = buffer.height();
    if (bufferFormat.totalChannels != buffer.channels || info.width <= 0 || info.height <= 0)
        throw ImageIOException(ImageIOException::Kind::WriteFailed,
                               QString("Cannot write \"%1\": the image layout is inconsistent.").arg(path));
    const bool jpeg = isJpegName(path);
    if (!jpeg && !isTiffName(path))
        throw ImageIOException(ImageIOException::Kind::UnsupportedFormat,
                               QString("Cannot write \"%1\": only JPEG and TIFF files can be written.").arg(path));
    // Depth and alpha are forced here, before BufferSource reads info to decide which conversions
    // its rows need.
    if (jpeg) {
        info.fileType = ImageFileInfo::FileType::Jpeg;
        info.bitsPerSample = 8;
        info.storedFormat = PixelFormat::make(info.storedFormat.mode, info.storedFormat.colourChannels, false);
        if (info.width > 65500 || info.height > 65500)
            throw ImageIOException(ImageIOException::Kind::TooLarge,
                                   QString("Cannot write \"%1\": the image is too large for JPEG.").arg(path));
    } else {
        info.fileType = ImageFileInfo::FileType::Tiff;
        if (info.bitsPerSample != 8 && info.bitsPerSample != 16)
            info.bitsPerSample = buffer.elementSize * 8;
    }
    // From here on target is the file behind any link, while path serves the messages. The
    // temporary file goes into the target's own folder, so that the final rename stays within one
    // file system.
    const QFileInfo target(placedPath(path));
    refuseReadOnly(target, path);
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        throw ImageIOException(ImageIOException::Kind::OpenFailed,
                               QString("Cannot write \"%1\": the folder does not exist.").arg(path));
    removeStaleTemporaryFiles(folder.absolutePath());
    // Declared ahead of the kept samples and the source, so it is destroyed after them.
    TemporaryPath temporary;
    {
        // Used only to create a file with a unique name; the codec opens it again by path.
        // Automatic removal would delete it at the end of this block.
        QTemporaryFile file(folder.filePath(temporaryTemplate(target)));
        file.setAutoRemove(false);
        if (!file.open())
            throw ImageIOException(ImageIOException::Kind::OpenFailed,
                                   QString("Cannot create a file in the folder of \"%1\": %2")
                                       .arg(path, file.errorString()));
        temporary.path = file.fileName();
        temporary.lock.hold(QFile::encodeName(temporary.path).toStdString());
    }
    // Opened while the original is still in place, since the output may replace it. It is declared
    // before the source, which holds a bare pointer to it.
    const std::unique_ptr<KeptFileSamples> kept = KeptFileSamples::open(original, info, bufferFormat);
    BufferSource source(buffer, bufferFormat, info, flow, path, kept.get());
    // quality runs from 0 to 1 and the JPEG codec takes whole percent: 0.856 gives 85.6 + 0.5, cut
    // to 86.
    if (jpeg)
        JpegCodec::write(temporary.path, info, int(quality * 100.0f + 0.5f), source);
    else
        TiffCodec::write(temporary.path, info, source);
    // awaitRow reports only the rows before the one asked for, so the last ones are reported here,
    // when the codec has finished.
    if (flow && flow->taken)
        flow->taken(info.height);
    // A file whose picture turned out unchanged is not put in place.
    if (flow && flow->keep && !flow->keep())
        return;

    // Temporary files are private; a replaced file keeps its permissions, a new
    // one gets the usual ones.
    struct stat existing;
    // With a mask of 022 a new file gets 0644. The mode is set before the rename, so that the
    // picture does not appear under its final name with the temporary file's private permissions.
    const mode_t mode = ::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &existing) == 0
                            ? (existing.st_mode & 07777)
                            : (0666 & ~processUmask());
    ::chmod(QFile::encodeName(temporary.path).constData(), mode);
    // The rename replaces the target in one step, so others see either the old file or the
    // complete new one. If it fails, the old file stays and the temporary one is removed.
    if (std::rename(QFile::encodeName(temporary.path).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw ImageIOException(ImageIOException::Kind::WriteFailed,
                               QString("Cannot replace the file \"%1\".").arg(path));
    // The temporary name no longer exists after the rename, so the destructor must not try to
    // remove it.
    temporary.keep = true;
}

} // namespace lustrane
