/*
 * Reads and writes single-page TIFFs of 8 or 16 bits per sample through libtiff. For a read,
 * open() gives libtiff callbacks over a buffer or a descriptor, readLayout() checks the tags, and
 * the strips or tiles are decoded into rows for a DecodeSink; RowReader takes the same path but
 * keeps one strip or band of tiles at a time, for callers that ask for single rows. write() sets
 * the tags first, then fills and encodes strips in batches, appends them in order and writes the
 * directory last. Failures leave as ImageIOException, with libtiff's own error text where there is
 * one.
 */
#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageIOException.h"
#include "app/codecs/XmpMetadata.h"
#include "platform/MappedFile.h"
#include "image/ParallelParts.h"
#include "image/geometry/IndexRanges.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace lustrane {

namespace {

// libtiff reports through handlers instead of return codes alone; we keep the
// first error text of each handle and turn failures into exceptions.
struct Messages {
    QString firstError;
};

// libtiff passes back, as user, the Messages registered with the handle. Text beyond 511 bytes is
// cut. Returning 1 tells libtiff that the error is dealt with, so it does not go on to the global
// handler.
extern "C" int onTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<Messages*>(user);
    if (m && m->firstError.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        m->firstError = QString::fromUtf8(text);
        (void)module;
    }
    return 1;
}

extern "C" int onTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Errors raised before a handle exists (and any other library use) stay quiet.
void silenceGlobalHandlers() {
    // A local static runs its initialiser once, also when the threads of a parallel read reach
    // open() together.
    static const bool done = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)done;
}

// A TIFF's bytes: held in memory, or read from an open file where libtiff asks for them, so
// that only the strips and tiles of the rows being decoded are ever held.
struct TiffBytes {
    const std::uint8_t* data = nullptr;
    toff_t size = 0;
    int fd = -1;
    // Kept here rather than in the descriptor, so that several readers can share one fd and still
    // have a place of their own.
    toff_t pos = 0;
};

extern "C" tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<TiffBytes*>(h);
    // Testing the position first keeps the unsigned subtraction below from wrapping after a seek
    // past the end. With 1000 bytes, a position of 990 and a request for 64, the count is 10.
    if (n <= 0 || f->pos >= f->size)
        return 0;
    const toff_t count = std::min<toff_t>(toff_t(n), f->size - f->pos);
    if (f->fd >= 0) {
        const long long got = platform::RegularFile::readAt(f->fd, f->pos, buf, std::size_t(count));
        if (got < 0)
            return -1;
        f->pos += toff_t(got);
        return tmsize_t(got);
    }
    std::memcpy(buf, f->data + f->pos, size_t(count));
    f->pos += count;
    return tmsize_t(count);
}
extern "C" tmsize_t memWrite(thandle_t, void*, tmsize_t) {
    return -1;
}
extern "C" toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<TiffBytes*>(h);
    // Moving back 20 from 100 arrives as a huge unsigned offset, and the addition wraps round to
    // 80. A position past the end is accepted here; memRead() answers it with 0 bytes.
    const toff_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
    // libtiff passes offsets as unsigned; a "negative" one wraps.
    f->pos = base + off;
    return f->pos;
}
// Nothing to close: a reader's buffer or descriptor belongs to the caller, and StripEncoder, which
// uses this too, owns its vector.
extern "C" int memClose(thandle_t) {
    return 0;
}
extern "C" toff_t memSize(thandle_t h) {
    return static_cast<TiffBytes*>(h)->size;
}
extern "C" int memMap(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<TiffBytes*>(h);
    // Without a buffer there is nothing to map, and libtiff falls back to memRead(). With one it
    // reads straight from the caller's bytes; the const_cast is for the signature, as the handle
    // is opened for reading.
    if (!f->data)
        return 0;
    *base = const_cast<std::uint8_t*>(f->data);
    *size = f->size;
    return 1;
}
extern "C" void memUnmap(thandle_t, void*, toff_t) {}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHolder = std::unique_ptr<TIFF, TiffCloser>;

// libtiff copies the options while opening, so they can be freed as soon as the open call has
// returned.
struct OptionsHolder {
    TIFFOpenOptions* p = TIFFOpenOptionsAlloc();
    ~OptionsHolder() { TIFFOpenOptionsFree(p); }
};

// No single libtiff allocation (a strip, a tile, a tag array) beyond this.
constexpr tmsize_t kMaxSingleAlloc = tmsize_t(512) << 20;
// Pixel bytes per thread below which a read or an encoding stays on one thread.
constexpr std::size_t kBytesPerPart = std::size_t(1) << 20;

// open() gives libtiff the addresses of file and messages, so a Reader must stay where it is once
// opened. tif is declared after both and is therefore closed before they go.
struct Reader {
    TiffBytes file;
    Messages messages;
    TiffHolder tif;
    QString name;

    [[noreturn]] void fail(ImageIOException::Kind kind, const QString& what) const {
        QString text = QString("Cannot read the TIFF file \"%1\": %2").arg(name, what);
        if (!messages.firstError.isEmpty())
            text += QString(" (%1)").arg(messages.firstError);
        throw ImageIOException(kind, text);
    }
    [[noreturn]] void unsupported(const QString& what) const {
        throw ImageIOException(ImageIOException::Kind::UnsupportedFormat,
                               QString("The TIFF file \"%1\" is not supported: %2").arg(name, what));
    }
};

// info.storedFormat describes the rows handed out, samplesPerPixel the pixels in the file. An RGB
// file with 5 samples has 4 channels in the first, as samples past the alpha are dropped.
struct Layout {
    ImageFileInfo info;
    std::uint16_t samplesPerPixel = 0;
    bool minIsWhite = false;
    bool associatedAlpha = false;
};

void open(Reader& r, const TiffBytes& file) {
    silenceGlobalHandlers();
    if (file.size == 0)
        throw ImageIOException(ImageIOException::Kind::CorruptData,
                               QString("The TIFF file \"%1\" is empty.").arg(r.name));
    r.file = file;
    r.file.pos = 0;
    OptionsHolder options;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.p, kMaxSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options.p, onTiffError, &r.messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.p, onTiffWarning, nullptr);
    r.tif.reset(TIFFClientOpenExt(QFile::encodeName(r.name).constData(), "r", &r.file, memRead, memWrite,
                                  memSeek, memClose, memSize, memMap, memUnmap, options.p));
    if (!r.tif)
        r.fail(ImageIOException::Kind::CorruptData, "it is not a readable TIFF file");
}

Layout readLayout(Reader& r) {
    TIFF* t = r.tif.get();
    Layout l;
    ImageFileInfo& info = l.info;
    info.fileType = ImageFileInfo::FileType::Tiff;
    std::uint32_t w = 0, h = 0;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) || w == 0 ||
        h == 0)
        r.fail(ImageIOException::Kind::CorruptData, "the image size is missing");
    if (w > 0x7FFFFFF || h > 0x7FFFFFF)
        throw ImageIOException(ImageIOException::Kind::TooLarge,
                               QString("The TIFF file \"%1\" is too large to open.").arg(r.name));
    info.width = std::int32_t(w);
    info.height = std::int32_t(h);
    // Only the first page would be written back: the others would be lost.
    const tdir_t pages = TIFFNumberOfDirectories(t);
    if (pages > 1)
        r.unsupported(QString("it holds %1 pages, and only single-page files are rendered").arg(pages));

    std::uint16_t bits = 1, spp = 1, format = SAMPLEFORMAT_UINT, photometric = 0,
                  planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    // A missing tag yields the TIFF default. For bits per sample that is 1, so a file that leaves
    // it out is refused below.
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        r.fail(ImageIOException::Kind::CorruptData, "the colour interpretation is missing");

    if (format != SAMPLEFORMAT_UINT)
        r.unsupported("only unsigned integer samples can be read");
    if (bits != 8 && bits != 16)
        r.unsupported(QString("%1 bits per sample (8 or 16 are supported)").arg(bits));
    if (planar != PLANARCONFIG_CONTIG)
        r.unsupported("separate colour planes");
    info.bitsPerSample = bits;
    // Other has two later effects: readStrips() stays on one thread, and write() stores the
    // picture uncompressed.
    info.compression = compression == COMPRESSION_NONE  ? ImageFileInfo::Compression::None
                       : compression == COMPRESSION_LZW ? ImageFileInfo::Compression::Lzw
                       : compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE
                           ? ImageFileInfo::Compression::Deflate
                           : ImageFileInfo::Compression::Other;

    int colour = 0;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
        l.minIsWhite = true;
        [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK:
        colour = 1;
        info.storedFormat = PixelFormat::make(PixelFormat::kModeGray, 1, false);
        break;
    case PHOTOMETRIC_RGB:
        colour = 3;
        info.storedFormat = PixelFormat::rgb();
        break;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inkset = INKSET_CMYK;
        TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkset);
        if (inkset != INKSET_CMYK)
            r.unsupported("inks other than CMYK");
        colour = 4;
        info.storedFormat = PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
        break;
    }
    case PHOTOMETRIC_YCBCR:
        // The colour mode has to be set before Strips or TileBands ask for sizes, since it changes
        // how many bytes libtiff counts for a decoded row.
        if (compression != COMPRESSION_JPEG)
            r.unsupported("YCbCr samples");
        // libtiff's JPEG codec hands out RGB on request.
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        colour = 3;
        info.storedFormat = PixelFormat::rgb();
        break;
    case PHOTOMETRIC_PALETTE:
        r.unsupported("palette colours");
    default:
        r.unsupported(QString("colour interpretation %1").arg(photometric));
    }
    if (spp < colour)
        r.fail(ImageIOException::Kind::CorruptData, "fewer samples than the colour model needs");
    if (spp > colour + 8)
        r.unsupported(QString("%1 samples per pixel").arg(spp));
    l.samplesPerPixel = spp;
    if (spp > colour) {
        std::uint16_t extraCount = 0;
        std::uint16_t* extra = nullptr;
        // An unspecified first extra sample is taken as alpha, as most writers mean it.
        info.storedFormat = PixelFormat::make(info.storedFormat.mode, colour, true);
        // The first extra sample decides, since it is the one kept as alpha. Without the tag the
        // colours are taken as not premultiplied.
        if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra)
            l.associatedAlpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }

    std::uint32_t iccLength = 0;
    void* icc = nullptr;
    // The bytes belong to the libtiff handle, so they are copied. The cap of 1 GiB keeps the
    // length within an int.
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0)
        info.iccProfile =
            QByteArray(static_cast<const char*>(icc), int(std::min<std::uint32_t>(iccLength, 1u << 30)));
    std::uint16_t orientation = 1;
    const bool orientationTag = TIFFGetField(t, TIFFTAG_ORIENTATION, &orientation);
    if (orientationTag && orientation >= 1 && orientation <= 8)
        info.orientation = orientation;
    float xres = 0, yres = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres) &&
        xres > 0 && yres > 0 && unit != RESUNIT_NONE) {
        // Resolutions are kept per inch: 100 per centimetre becomes 254. Without a unit the two
        // numbers give no more than a pixel's proportions, so they are left out.
        const double toInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        info.xResolution = xres * toInch;
        info.yResolution = yres * toInch;
    }
    char* software = nullptr;
    if (TIFFGetField(t, TIFFTAG_SOFTWARE, &software) && software)
        info.creatorTool = QString::fromUtf8(software);
    std::uint32_t xmpLength = 0;
    void* xmp = nullptr;
    if (TIFFGetField(t, TIFFTAG_XMLPACKET, &xmpLength, &xmp) && xmp && xmpLength > 0) {
        info.xmpPacket =
            QByteArray(static_cast<const char*>(xmp), int(std::min<std::uint32_t>(xmpLength, 1u << 30)));
        // XmpMetadata::read() is given the whole of info and may set the orientation, so the tag's
        // value is put aside first.
        const int tagOrientation = info.orientation;
        XmpMetadata::read(info.xmpPacket, info);
        // The TIFF tag is the file's own statement; XMP only fills gaps.
        if (orientationTag)
            info.orientation = tagOrientation;
    }
    return l;
}

// Undoes what the file's sample conventions add: min-is-white grey and
// premultiplied alpha. Samples stay file values.
template <class T> void normalizeRow(T* row, std::int32_t width, const Layout& l, std::int32_t outSpp) {
    // Works in place on a row already in the sink's layout, so outSpp is the stride. The inversion
    // touches the grey and not the alpha, and goes first, so that the division below sees black as
    // 0.
    const int colour = l.info.storedFormat.colourChannels;
    constexpr std::uint32_t full = sizeof(T) == 1 ? 255u : 65535u;
    if (l.minIsWhite)
        for (std::int32_t x = 0; x < width; ++x)
            row[x * outSpp] = T(full - row[x * outSpp]);
    if (l.associatedAlpha) {
        for (std::int32_t x = 0; x < width; ++x) {
            T* p = row + x * outSpp;
            // An 8-bit sample of 64 under alpha 128 becomes (64 * 255 + 64) / 128 = 128, half the
            // alpha being added to round. A colour above its alpha is capped at full, and alpha 0
            // gives 0 instead of a division by zero. With 16 bits the largest sum, 65535 * 65535 +
            // 32767, still fits in 32 bits.
            const std::uint32_t a = p[colour];
            for (int c = 0; c < colour; ++c)
                p[c] = a == 0 ? T(0)
                              : T(std::min<std::uint32_t>(full, (std::uint32_t(p[c]) * full + a / 2) / a));
        }
    }
}

// Takes one row as the file stores it to the sink: row() gives the place, the samples are copied
// and reworked there, and commit() comes last, once the row is final. src is left as it was.
void deliverRow(const std::uint8_t* src, std::int32_t y, const Layout& l, DecodeSink& sink) {
    const ImageFileInfo& info = l.info;
    const int bytes = info.bitsPerSample / 8;
    const int outSpp = info.storedFormat.totalChannels;
    std::uint8_t* dst = sink.row(y);
    if (outSpp == l.samplesPerPixel) {
        std::memcpy(dst, src, std::size_t(info.width) * outSpp * bytes);
    } else {
        // Drop extra samples beyond the first one (alpha).
        for (std::int32_t x = 0; x < info.width; ++x)
            std::memcpy(dst + std::size_t(x) * outSpp * bytes,
                        src + std::size_t(x) * l.samplesPerPixel * bytes, std::size_t(outSpp) * bytes);
    }
    if (l.minIsWhite || l.associatedAlpha) {
        if (bytes == 1)
            normalizeRow(dst, info.width, l, outSpp);
        else
            normalizeRow(reinterpret_cast<std::uint16_t*>(dst), info.width, l, outSpp);
    }
    sink.commit(y);
}

// Whether the file holds strip or tile index with the bytes it needs. Read from a file rather than
// from memory, libtiff takes an uncompressed strip's bytes from its offset without asking how many
// the file says it has: a missing or short one would give whatever lies there.
bool stored(TIFF* t, std::uint32_t index, tmsize_t need) {
    // A compressed strip's size can't be foretold, so any bytes at all will do here; if they run
    // out early, the decoder returns less than was asked, which the callers check as well.
    const std::uint64_t bytes = TIFFGetStrileByteCount(t, index);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    return bytes > 0 && (compression != COMPRESSION_NONE || bytes >= std::uint64_t(need));
}

// Whole strips of rows that need no rework, decoded straight into the
// destination by several threads, each through a handle of its own (a libtiff
// handle is not to be shared between threads).
void readStripsInParallel(Reader& r, const Layout& l, DecodeSink& sink, std::uint8_t* whole,
                          std::uint32_t rowsPerStrip, std::size_t rowBytes, int parts) {
    // The caller must have checked that the rows are plain and that whole has room for the full
    // height, since strips land at y0 * rowBytes with no copy between. A height of 1000 in strips
    // of 300 makes 4 strips, the last of 100 rows.
    const std::uint32_t height = std::uint32_t(l.info.height);
    const int strips = int((height + rowsPerStrip - 1) / rowsPerStrip);
    const tmsize_t scanline = TIFFScanlineSize(r.tif.get());
    // In a range, left and right bound the strip numbers and top is the part's number. Part 0 goes
    // on with the caller's handle; the others open their own over the same bytes.
    ParallelParts::forEachRect(splitIndexRange(0, strips, parts), [&](const Rect& range) {
        Reader own;
        own.name = r.name;
        TIFF* t = r.tif.get();
        if (range.top > 0) {
            open(own, r.file);
            t = own.tif.get();
            // The same bytes give the same layout; checked all the same.
            if (TIFFScanlineSize(t) != scanline)
                own.fail(ImageIOException::Kind::CorruptData, "inconsistent row size");
        }
        const Reader& reporter = range.top > 0 ? own : r;
        for (int s = range.left; s < range.right; ++s) {
            const std::uint32_t y0 = std::uint32_t(s) * rowsPerStrip;
            const std::uint32_t rows = std::min<std::uint32_t>(rowsPerStrip, height - y0);
            const tmsize_t need = tmsize_t(rows) * scanline;
            if (!stored(t, std::uint32_t(s), need) ||
                TIFFReadEncodedStrip(t, tstrip_t(s), whole + std::size_t(y0) * rowBytes, need) < need)
                reporter.fail(ImageIOException::Kind::CorruptData,
                              QString("strip %1 is damaged or missing").arg(s));
            // Commits may come from several threads at once, for different rows; readStrips() asks
            // takesRowsInParallel() before coming here.
            for (std::uint32_t i = 0; i < rows; ++i)
                sink.commit(std::int32_t(y0 + i));
        }
    });
}

// How a file's strips hold its rows, checked.
struct Strips {
    std::uint32_t rowsPerStrip = 0;
    tmsize_t scanline = 0;
    std::size_t rowBytes = 0;
    tmsize_t stripSize = 0;

    Strips(Reader& r, const Layout& l) {
        TIFF* t = r.tif.get();
        const ImageFileInfo& info = l.info;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // A missing tag reads as the largest 32-bit number, meaning a single strip, and comes down
        // to the height. The lower bound of 1 keeps later code from dividing by 0.
        rowsPerStrip =
            std::max<std::uint32_t>(1, std::min<std::uint32_t>(rowsPerStrip, std::uint32_t(info.height)));
        scanline = TIFFScanlineSize(t);
        rowBytes = std::size_t(info.width) * l.samplesPerPixel * (info.bitsPerSample / 8);
        // Rows are later read as rowBytes from steps of scanline, so a shorter scanline would run
        // past the decoded data.
        if (scanline <= 0 || std::size_t(scanline) < rowBytes)
            r.fail(ImageIOException::Kind::CorruptData, "inconsistent row size");
        stripSize = TIFFStripSize(t);
        // The same ceiling libtiff was given for one allocation, as readStrips() and RowReader
        // allocate a strip of this size themselves.
        if (stripSize <= 0 || stripSize > kMaxSingleAlloc)
            r.fail(ImageIOException::Kind::CorruptData, "inconsistent strip size");
    }
};

// Rows go one of three ways: all strips in parallel into the sink, a strip at a time into the
// sink, or through a buffer and deliverRow() where samples need rework or the sink has no
// contiguous memory to give.
void readStrips(Reader& r, const Layout& l, DecodeSink& sink) {
    TIFF* t = r.tif.get();
    const ImageFileInfo& info = l.info;
    const Strips geometry(r, l);
    const std::uint32_t rowsPerStrip = geometry.rowsPerStrip;
    const tmsize_t scanline = geometry.scanline;
    const std::size_t rowBytes = geometry.rowBytes;
    const tmsize_t stripSize = geometry.stripSize;
    // Rows that need no rework are decoded straight into the destination.
    const bool plain = !l.minIsWhite && !l.associatedAlpha &&
                       l.samplesPerPixel == info.storedFormat.totalChannels &&
                       std::size_t(scanline) == rowBytes;
    // Threads pay off from about a MiB of pixels each; JPEG strips keep to one
    // handle, since only it has been told to hand out RGB.
    const std::size_t imageBytes = rowBytes * std::size_t(info.height);
    // An image of 2.5 MiB is given at most 3 parts, one under 1 MiB a single one.
    const int parts = std::min<int>(ParallelParts::defaultPartCount(), int(imageBytes / kBytesPerPart) + 1);
    // The strip count is compared too, so that the parallel path is taken just when the file lists
    // enough strips to cover the height.
    if (plain && parts > 1 && info.compression != ImageFileInfo::Compression::Other &&
        sink.takesRowsInParallel() &&
        TIFFNumberOfStrips(t) >= (std::uint32_t(info.height) + rowsPerStrip - 1) / rowsPerStrip) {
        if (std::uint8_t* whole = sink.contiguousRows(0, info.height, rowBytes)) {
            readStripsInParallel(r, l, sink, whole, rowsPerStrip, rowBytes, parts);
            return;
        }
    }
    // Allocated when first needed and used again for later strips; a sink that gives its own
    // memory for all of them never causes it.
    std::unique_ptr<std::uint8_t[]> strip;
    for (std::uint32_t y0 = 0; y0 < std::uint32_t(info.height); y0 += rowsPerStrip) {
        const std::uint32_t rows = std::min<std::uint32_t>(rowsPerStrip, std::uint32_t(info.height) - y0);
        const tstrip_t s = TIFFComputeStrip(t, y0, 0);
        const tmsize_t need = tmsize_t(rows) * scanline;
        std::uint8_t* direct =
            plain ? sink.contiguousRows(std::int32_t(y0), std::int32_t(rows), rowBytes) : nullptr;
        if (!direct && !strip)
            strip.reset(new std::uint8_t[static_cast<std::size_t>(stripSize)]);
        if (!stored(t, s, need) || TIFFReadEncodedStrip(t, s, direct ? direct : strip.get(), need) < need)
            r.fail(ImageIOException::Kind::CorruptData, QString("strip %1 is damaged or missing").arg(s));
        for (std::uint32_t i = 0; i < rows; ++i) {
            if (direct)
                sink.commit(std::int32_t(y0 + i));
            else
                deliverRow(strip.get() + std::size_t(i) * std::size_t(scanline), std::int32_t(y0 + i), l,
                           sink);
        }
    }
}

// The tiles of a file, read a band (a row of tiles, the whole width) at a time.
struct TileBands {
    std::uint32_t tw = 0, th = 0;
    std::size_t pixelBytes = 0;
    tmsize_t tileSize = 0;
    std::size_t bandRowBytes = 0;
    // Holds one decoded tile; band collects the tiles of a row side by side, since a sink takes
    // whole rows.
    std::vector<std::uint8_t> tile;
    std::vector<std::uint8_t> band;

    TileBands(Reader& r, const Layout& l) {
        TIFF* t = r.tif.get();
        const ImageFileInfo& info = l.info;
        if (!TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(t, TIFFTAG_TILELENGTH, &th) ||
            tw == 0 || th == 0)
            r.fail(ImageIOException::Kind::CorruptData, "the tile size is missing");
        pixelBytes = std::size_t(l.samplesPerPixel) * (info.bitsPerSample / 8);
        tileSize = TIFFTileSize(t);
        // read() copies rows of up to tw pixels out of the tile, so a smaller one would be read
        // past its end.
        if (tileSize <= 0 || tileSize > kMaxSingleAlloc ||
            std::size_t(tileSize) < std::size_t(tw) * th * pixelBytes)
            r.fail(ImageIOException::Kind::CorruptData, "inconsistent tile size");
        bandRowBytes = std::size_t(info.width) * pixelBytes;
        // A tile may be taller than the picture: 256 rows against a height of 100 need a band of
        // just 100.
        const std::size_t bandRows = std::min<std::size_t>(th, std::size_t(info.height));
        if (bandRows * bandRowBytes > std::size_t(kMaxSingleAlloc))
            r.fail(ImageIOException::Kind::CorruptData, "tiles too large");
        tile.resize(static_cast<std::size_t>(tileSize));
        band.resize(bandRows * bandRowBytes);
    }

    // Rows of the band from y0 on into band, in the file's own samples; how many.
    std::uint32_t read(Reader& r, const Layout& l, std::uint32_t y0) {
        // y0 must be a multiple of th, as both callers make it, for the tiles found there to start
        // at the band's first row.
        TIFF* t = r.tif.get();
        const ImageFileInfo& info = l.info;
        const std::uint32_t rows = std::min<std::uint32_t>(th, std::uint32_t(info.height) - y0);
        for (std::uint32_t x0 = 0; x0 < std::uint32_t(info.width); x0 += tw) {
            const ttile_t index = TIFFComputeTile(t, x0, y0, 0, 0);
            // Tiles at the right and bottom edges are padded to full size in the file, so a whole
            // tile is asked for there too.
            if (!stored(t, index, tileSize) || TIFFReadEncodedTile(t, index, tile.data(), tileSize) < tileSize)
                r.fail(ImageIOException::Kind::CorruptData,
                       QString("tile %1 is damaged or missing").arg(index));
            // Cuts the padding off: with a width of 1000 and tiles of 256, the last tile starts at
            // 768 and gives 232 columns.
            const std::uint32_t cols = std::min<std::uint32_t>(tw, std::uint32_t(info.width) - x0);
            for (std::uint32_t i = 0; i < rows; ++i)
                std::memcpy(band.data() + i * bandRowBytes + x0 * pixelBytes,
                            tile.data() + i * tw * pixelBytes, cols * pixelBytes);
        }
        return rows;
    }
};

void readTiles(Reader& r, const Layout& l, DecodeSink& sink) {
    TileBands tiles(r, l);
    for (std::uint32_t y0 = 0; y0 < std::uint32_t(l.info.height); y0 += tiles.th) {
        const std::uint32_t rows = tiles.read(r, l, y0);
        for (std::uint32_t i = 0; i < rows; ++i)
            deliverRow(tiles.band.data() + i * tiles.bandRowBytes, std::int32_t(y0 + i), l, sink);
    }
}

// The tags that decide how pixels are laid out and encoded.
void setPixelTags(TIFF* t, const ImageFileInfo& info, std::uint16_t photometric, std::uint16_t compression) {
    // Shared by write() and StripEncoder, so that strips encoded apart match the tags of the file
    // they go into. Has to run before the first strip is written, when libtiff fixes the layout.
    const PixelFormat& f = info.storedFormat;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(info.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(info.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(info.bitsPerSample));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(f.totalChannels));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    if (f.mode == PixelFormat::kModeCMYK)
        TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // The predictor belongs to the codec, so libtiff accepts it once the compression is set. It
    // stores differences between neighbouring pixels, which LZW and Deflate usually pack better.
    if (compression != COMPRESSION_NONE)
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (f.hasAlpha) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), &extra);
    }
}

// A TIFF being written into memory, for encoding strips away from the file.
struct MemoryOutput {
    std::vector<std::uint8_t> bytes;
    toff_t pos = 0;
};

extern "C" tmsize_t outRead(thandle_t h, void* buf, tmsize_t n) {
    auto* o = static_cast<MemoryOutput*>(h);
    if (n <= 0 || o->pos >= o->bytes.size())
        return 0;
    const toff_t count = std::min<toff_t>(toff_t(n), o->bytes.size() - o->pos);
    std::memcpy(buf, o->bytes.data() + o->pos, std::size_t(count));
    o->pos += count;
    return tmsize_t(count);
}
extern "C" tmsize_t outWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* o = static_cast<MemoryOutput*>(h);
    if (n < 0)
        return -1;
    // Writing past the end grows the vector, and a gap left by a seek is filled with zeros. Writes
    // inside it overwrite, which lets libtiff go back to something it wrote before.
    if (o->pos + toff_t(n) > o->bytes.size())
        o->bytes.resize(std::size_t(o->pos + toff_t(n)));
    std::memcpy(o->bytes.data() + o->pos, buf, std::size_t(n));
    o->pos += toff_t(n);
    return n;
}
extern "C" toff_t outSeek(thandle_t h, toff_t off, int whence) {
    auto* o = static_cast<MemoryOutput*>(h);
    const toff_t base = whence == SEEK_CUR ? o->pos : whence == SEEK_END ? o->bytes.size() : 0;
    o->pos = base + off;
    return o->pos;
}
extern "C" toff_t outSize(thandle_t h) {
    return static_cast<MemoryOutput*>(h)->bytes.size();
}
// With no mapping, libtiff uses outRead(); a mapped address would not survive the vector growing.
extern "C" int outMap(thandle_t, void**, toff_t*) {
    return 0;
}

// Encodes a run of strips with the codec settings of the file, each strip on
// its own as libtiff always does, so the bytes are those the file's own
// handle would have made.
class StripEncoder {
public:
    // m_tif keeps pointers to m_messages and m_out and is declared after them, so it closes first.
    // If the handle can't be opened it stays null, and encode() then returns false.
    StripEncoder(const ImageFileInfo& info, std::uint16_t photometric, std::uint16_t compression,
                 std::uint32_t rowsPerStrip) {
        OptionsHolder options;
        TIFFOpenOptionsSetErrorHandlerExtR(options.p, onTiffError, &m_messages);
        TIFFOpenOptionsSetWarningHandlerExtR(options.p, onTiffWarning, nullptr);
        m_tif.reset(TIFFClientOpenExt("strips", "w", &m_out, outRead, outWrite, outSeek, memClose, outSize,
                                      outMap, memUnmap, options.p));
        if (m_tif) {
            setPixelTags(m_tif.get(), info, photometric, compression);
            TIFFSetField(m_tif.get(), TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        }
    }
    // s is the strip's number in the whole picture, while strip() and stripBytes() count from 0 in
    // the order of encoding.
    bool encode(tstrip_t s, std::uint8_t* data, tmsize_t n) {
        if (!m_tif || TIFFWriteEncodedStrip(m_tif.get(), s, data, n) < 0)
            return false;
        m_strips.push_back({TIFFGetStrileOffset(m_tif.get(), s), TIFFGetStrileByteCount(m_tif.get(), s)});
        // Checked here so that strip() can hand out a place in the buffer without looking again.
        return m_strips.back().second > 0 &&
               m_strips.back().first + m_strips.back().second <= m_out.bytes.size();
    }
    // The i-th strip encoded.
    std::uint8_t* strip(std::size_t i) { return m_out.bytes.data() + m_strips[i].first; }
    tmsize_t stripBytes(std::size_t i) const { return tmsize_t(m_strips[i].second); }
    const QString& error() const { return m_messages.firstError; }

private:
    Messages m_messages;
    MemoryOutput m_out;
    TiffHolder m_tif;
    // Offset and length within m_out, not pointers, because the vector may move while later strips
    // are added. A pointer from strip() is good until the next encode().
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_strips;
};

} // namespace

namespace {

TiffBytes inMemory(const std::uint8_t* data, std::size_t size) {
    TiffBytes f;
    f.data = data;
    f.size = toff_t(size);
    return f;
}

TiffBytes inFile(int fd, std::size_t size) {
    TiffBytes f;
    f.fd = fd;
    f.size = toff_t(size);
    return f;
}

ImageFileInfo infoOf(const TiffBytes& file, const QString& name) {
    Reader r;
    r.name = name;
    open(r, file);
    return readLayout(r).info;
}

void decode(const TiffBytes& file, const QString& name, DecodeSink& sink) {
    Reader r;
    r.name = name;
    open(r, file);
    const Layout l = readLayout(r);
    // begin() comes once the layout is known and before any row, so the sink learns the size
    // first.
    sink.begin(l.info);
    if (TIFFIsTiled(r.tif.get()))
        readTiles(r, l, sink);
    else
        readStrips(r, l, sink);
}

// Rows delivered into a band of rows held in memory.
class BandSink : public DecodeSink {
public:
    BandSink(std::vector<std::uint8_t>& band, std::size_t rowBytes, std::int32_t top)
        : m_band(band), m_rowBytes(rowBytes), m_top(top) {}
    void begin(const ImageFileInfo&) override {}
    std::uint8_t* row(std::int32_t y) override { return m_band.data() + std::size_t(y - m_top) * m_rowBytes; }
    void commit(std::int32_t) override {}

private:
    std::vector<std::uint8_t>& m_band;
    std::size_t m_rowBytes;
    std::int32_t m_top;
};

} // namespace

struct TiffCodec::RowReader::State {
    Reader r;
    Layout l;
    // One of these two is set, by the constructor, and decides how row() decodes.
    std::unique_ptr<Strips> strips;
    std::unique_ptr<TileBands> tiles;
    std::vector<std::uint8_t> raw;  // a strip as the file holds it
    std::vector<std::uint8_t> rows; // the band of rows as a decode gives them
    std::size_t rowBytes = 0;
    // The rows held are top to top + count - 1; a count of 0 means none.
    std::int32_t top = 0, count = 0;
};

// Opens the file and checks its tags and geometry, but decodes no pixels; the descriptor has to
// stay open as long as this reader is used.
TiffCodec::RowReader::RowReader(int fd, std::size_t size, const QString& name)
    : m(std::make_unique<State>()) {
    m->r.name = name;
    open(m->r, inFile(fd, size));
    m->l = readLayout(m->r);
    const ImageFileInfo& info = m->l.info;
    m->rowBytes = std::size_t(info.width) * info.storedFormat.totalChannels * (info.bitsPerSample / 8);
    if (TIFFIsTiled(m->r.tif.get()))
        m->tiles = std::make_unique<TileBands>(m->r, m->l);
    else
        m->strips = std::make_unique<Strips>(m->r, m->l);
}

TiffCodec::RowReader::~RowReader() = default;

const ImageFileInfo& TiffCodec::RowReader::info() const {
    return m->l.info;
}

bool TiffCodec::RowReader::holds(std::int32_t y) const {
    return y >= m->top && y < m->top + m->count;
}

// Decodes the strip or tile band around y unless it is already held, so rows asked for in order
// cost one decode per strip. The pointer is good until a call that needs another strip or band. A
// y outside the picture or a damaged strip throws.
const std::uint8_t* TiffCodec::RowReader::row(std::int32_t y) {
    State& s = *m;
    if (y < 0 || y >= s.l.info.height)
        s.r.fail(ImageIOException::Kind::CorruptData, QString("there is no row %1").arg(y));
    if (holds(y))
        return s.rows.data() + std::size_t(y - s.top) * s.rowBytes;
    // Cleared before anything is overwritten: if the decode throws, holds() says no to any row
    // instead of vouching for half-replaced ones.
    s.count = 0;
    std::uint32_t y0 = 0, n = 0;
    const std::uint8_t* src = nullptr;
    std::size_t srcRowBytes = 0;
    if (s.tiles) {
        // Rounds down to the band's first row: y = 700 with tiles of 256 gives 512.
        y0 = std::uint32_t(y) / s.tiles->th * s.tiles->th;
        n = s.tiles->read(s.r, s.l, y0);
        src = s.tiles->band.data();
        srcRowBytes = s.tiles->bandRowBytes;
    } else {
        TIFF* t = s.r.tif.get();
        const Strips& g = *s.strips;
        y0 = std::uint32_t(y) / g.rowsPerStrip * g.rowsPerStrip;
        n = std::min<std::uint32_t>(g.rowsPerStrip, std::uint32_t(s.l.info.height) - y0);
        const tstrip_t strip = TIFFComputeStrip(t, y0, 0);
        const tmsize_t need = tmsize_t(n) * g.scanline;
        // Rows that need no rework are decoded straight into the band.
        const bool plain = !s.l.minIsWhite && !s.l.associatedAlpha &&
                           s.l.samplesPerPixel == s.l.info.storedFormat.totalChannels &&
                           std::size_t(g.scanline) == s.rowBytes;
        std::vector<std::uint8_t>& into = plain ? s.rows : s.raw;
        // Room for a full strip and for the rows to be handed out, whichever is larger; in the
        // last strip of a file n can be less than rowsPerStrip.
        into.resize(std::max(static_cast<std::size_t>(g.stripSize), std::size_t(n) * s.rowBytes));
        if (!stored(t, strip, need) || TIFFReadEncodedStrip(t, strip, into.data(), need) < need)
            s.r.fail(ImageIOException::Kind::CorruptData,
                     QString("strip %1 is damaged or missing").arg(strip));
        src = plain ? nullptr : s.raw.data();
        srcRowBytes = std::size_t(g.scanline);
    }
    if (src) {
        s.rows.resize(std::size_t(n) * s.rowBytes);
        BandSink sink(s.rows, s.rowBytes, std::int32_t(y0));
        for (std::uint32_t i = 0; i < n; ++i)
            deliverRow(src + std::size_t(i) * srcRowBytes, std::int32_t(y0 + i), s.l, sink);
    }
    // Set after everything has succeeded, which is what makes the new rows known to holds().
    s.top = std::int32_t(y0);
    s.count = std::int32_t(n);
    return s.rows.data() + std::size_t(y - s.top) * s.rowBytes;
}

ImageFileInfo TiffCodec::readInfo(const std::uint8_t* data, std::size_t size, const QString& name) {
    return infoOf(inMemory(data, size), name);
}

ImageFileInfo TiffCodec::readFileInfo(int fd, std::size_t size, const QString& name) {
    return infoOf(inFile(fd, size), name);
}

void TiffCodec::read(const std::uint8_t* data, std::size_t size, const QString& name, DecodeSink& sink) {
    decode(inMemory(data, size), name, sink);
}

void TiffCodec::readFile(int fd, std::size_t size, const QString& name, DecodeSink& sink) {
    decode(inFile(fd, size), name, sink);
}

void TiffCodec::write(const QString& path, const ImageFileInfo& info, EncodeSource& source) {
    silenceGlobalHandlers();
    // Declared before tif, so that the handle, which reports into it, closes first when an
    // exception leaves.
    Messages messages;
    OptionsHolder options;
    TIFFOpenOptionsSetErrorHandlerExtR(options.p, onTiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.p, onTiffWarning, nullptr);
    const PixelFormat& f = info.storedFormat;
    // Counted before compression, in 64 bits. 40000 x 20000 RGB pixels of 16 bits make 4.8 GB,
    // past the 3 GiB mark, and get BigTIFF; the mark leaves 1 GiB below the classic limit for tags
    // and for data that grows when compressed.
    const std::uint64_t bytes =
        std::uint64_t(info.width) * std::uint64_t(info.height) * f.totalChannels * (info.bitsPerSample / 8);
    // Classic TIFF offsets are 32-bit; larger images go to BigTIFF.
    const char* mode = bytes > (std::uint64_t(3) << 30) ? "w8" : "w";
    TiffHolder tif(TIFFOpenExt(QFile::encodeName(path).constData(), mode, options.p));
    // Builds the exception and leaves the throw to the caller; messages is read at the call, when
    // libtiff has said what went wrong.
    const auto failed = [&](const QString& what) {
        QString text = QString("Cannot write the TIFF file \"%1\": %2").arg(path, what);
        if (!messages.firstError.isEmpty())
            text += QString(" (%1)").arg(messages.firstError);
        return ImageIOException(ImageIOException::Kind::WriteFailed, text);
    };
    if (!tif)
        throw ImageIOException(ImageIOException::Kind::OpenFailed,
                               QString("Cannot create the file \"%1\".").arg(path));
    TIFF* t = tif.get();
    // Grey goes out with 0 as black whatever the original had, which fits the samples
    // normalizeRow() turned round on reading.
    const std::uint16_t photometric = f.mode == PixelFormat::kModeGray   ? PHOTOMETRIC_MINISBLACK
                                      : f.mode == PixelFormat::kModeCMYK ? PHOTOMETRIC_SEPARATED
                                                                         : PHOTOMETRIC_RGB;
    const std::uint16_t compression = info.compression == ImageFileInfo::Compression::Lzw ? COMPRESSION_LZW
                                      : info.compression == ImageFileInfo::Compression::Deflate
                                          ? COMPRESSION_ADOBE_DEFLATE
                                          : COMPRESSION_NONE;
    setPixelTags(t, info, photometric, compression);
    TIFFSetField(t, TIFFTAG_ORIENTATION, std::uint16_t(info.orientation));
    if (info.xResolution > 0 && info.yResolution > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(info.xResolution));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(info.yResolution));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (!info.creatorTool.isEmpty())
        TIFFSetField(t, TIFFTAG_SOFTWARE, info.creatorTool.toUtf8().constData());
    if (!info.iccProfile.isEmpty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(info.iccProfile.size()),
                     info.iccProfile.constData());
    const QByteArray xmp = XmpMetadata::build(info);
    if (!xmp.isEmpty())
        TIFFSetField(t, TIFFTAG_XMLPACKET, std::uint32_t(xmp.size()), xmp.constData());

    // Strips of about 1 MiB keep the codec calls few.
    const std::size_t rowBytes = std::size_t(info.width) * f.totalChannels * (info.bitsPerSample / 8);
    // Rows of 18000 bytes (3000 RGB pixels of 16 bits) make strips of 58. A row longer than 1 MiB
    // divides to 0 and is raised to 1.
    const std::uint32_t rowsPerStrip = std::uint32_t(std::max<std::size_t>(
        1, std::min<std::size_t>(info.height, (1u << 20) / std::max<std::size_t>(1, rowBytes))));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // Compressed strips are filled and encoded by several threads, a batch at
    // a time, when the source allows it; the file takes them in order.
    // Uncompressed ones go one by one: the copy into the file costs far more
    // than the scaling, and a strip still in the cache copies fastest.
    const std::size_t imageBytes = rowBytes * std::size_t(info.height);
    const int parts =
        source.givesRowsInParallel() && compression != COMPRESSION_NONE
            ? std::min<int>(ParallelParts::defaultPartCount(), int(imageBytes / kBytesPerPart) + 1)
            : 1;
    const bool encodeApart = parts > 1;
    const std::uint32_t strips = (std::uint32_t(info.height) + rowsPerStrip - 1) / rowsPerStrip;
    // Two strips for a part in a batch: 8 parts hold up to 16 strips in memory. On one thread a
    // batch is a single strip.
    const std::uint32_t batchStrips =
        std::min<std::uint32_t>(strips, std::uint32_t(parts) * (encodeApart ? 2 : 1));
    std::unique_ptr<std::uint8_t[]> batch(new std::uint8_t[rowBytes * rowsPerStrip * batchStrips]);
    std::vector<std::unique_ptr<StripEncoder>> encoders(std::size_t(encodeApart ? parts : 0));
    for (std::uint32_t b0 = 0; b0 < strips; b0 += batchStrips) {
        const std::uint32_t b1 = std::min(strips, b0 + batchStrips);
        const auto rowsOf = [&](std::uint32_t s) {
            return std::min<std::uint32_t>(rowsPerStrip, std::uint32_t(info.height) - s * rowsPerStrip);
        };
        const auto stripData = [&](std::uint32_t s) {
            return batch.get() + std::size_t(s - b0) * rowsPerStrip * rowBytes;
        };
        // May run for several ranges at once. left and right bound strip numbers, and top, the
        // part's number, picks the encoder, so no two parts touch the same slot or the same
        // stretch of batch.
        const auto fill = [&](const Rect& range) {
            for (std::uint32_t s = std::uint32_t(range.left); s < std::uint32_t(range.right); ++s)
                for (std::uint32_t i = 0; i < rowsOf(s); ++i)
                    source.copyRow(std::int32_t(s * rowsPerStrip + i),
                                   stripData(s) + std::size_t(i) * rowBytes, rowBytes);
            if (!encodeApart)
                return;
            auto& encoder = encoders[std::size_t(range.top)];
            // A new encoder per batch frees the bytes of the last one and starts its strip count
            // at 0 again, which the index i below relies on.
            encoder = std::make_unique<StripEncoder>(info, photometric, compression, rowsPerStrip);
            for (std::uint32_t s = std::uint32_t(range.left); s < std::uint32_t(range.right); ++s)
                if (!encoder->encode(tstrip_t(s), stripData(s), tmsize_t(rowsOf(s) * rowBytes)))
                    throw ImageIOException(
                        ImageIOException::Kind::WriteFailed,
                        QString("Cannot write the TIFF file \"%1\": the image data could not be "
                                "compressed (%2)")
                            .arg(path, encoder->error()));
        };
        const RectList ranges = splitIndexRange(int(b0), int(b1), parts);
        if (parts > 1)
            ParallelParts::forEachRect(ranges, fill);
        else
            fill(Rect(int(b0), 0, int(b1), 1));
        for (const Rect& range : ranges) {
            for (std::uint32_t s = std::uint32_t(range.left); s < std::uint32_t(range.right); ++s) {
                const tmsize_t n = tmsize_t(rowsOf(s) * rowBytes);
                // Uncompressed strips in native byte order need no encoding pass.
                tmsize_t written;
                if (encodeApart) {
                    StripEncoder& encoder = *encoders[std::size_t(range.top)];
                    // The encoder counts from the range's first strip: in a range from 12, strip
                    // 14 is its number 2. Its bytes are already compressed and go in raw.
                    const std::size_t i = s - std::uint32_t(range.left);
                    written = TIFFWriteRawStrip(t, s, encoder.strip(i), encoder.stripBytes(i));
                } else {
                    written = compression == COMPRESSION_NONE ? TIFFWriteRawStrip(t, s, stripData(s), n)
                                                              : TIFFWriteEncodedStrip(t, s, stripData(s), n);
                }
                if (written < 0)
                    throw failed("the image data could not be written");
            }
        }
    }
    // The directory holds the offsets and sizes of the strips, so it has to wait until all are in
    // place.
    if (!TIFFWriteDirectory(t) || !TIFFFlush(t))
        throw failed("the file could not be completed");
    // TIFFClose writes nothing more after a flush; its errors were reported above.
    TIFF* raw = tif.release();
    // release() has taken the handle from tif, so it is closed here and not a second time by the
    // holder.
    TIFFClose(raw);
}

} // namespace lustrane
