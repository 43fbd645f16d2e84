/*
 * Decodes JPEG data held in memory into a DecodeSink and encodes the rows of an EncodeSource to a
 * JPEG file, both through libjpeg. A read opens a Decoder, gathers size, colour model and metadata
 * from the header, checks the size and then hands rows on in batches; a write runs start, rows and
 * finish on an Encoder. The libjpeg calls that can fail sit in small step functions, which return
 * false after an error. The caller then throws an ImageIOException with the text left in the
 * ErrorManager, except that an unreadable colour profile is merely left out.
 */
#include "app/codecs/ExifBlock.h"
#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageIOException.h"
#include "app/codecs/XmpMetadata.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace lustrane {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return. We
// jump back into the small step function that made the call; those functions
// hold no C++ objects, so nothing is skipped on the way.
struct ErrorManager {
    // Must stay the first member: the callbacks cast cinfo->err, which points here, back to the
    // whole ErrorManager.
    jpeg_error_mgr base;
    // Armed anew by each step function and valid only until that function returns, so a libjpeg
    // call that may fail must not be made outside one.
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX]; // the first corrupt-data warning, empty when none
};

// The text is formatted before the jump, because the step only returns false and its caller takes
// the reason from message.
extern "C" void onError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// A premature end of data is a truncated file: fatal for us. Other corrupt-data
// warnings (extra bytes before a marker and the like) are tolerated as most
// readers do.
extern "C" void onMessage(j_common_ptr cinfo, int level) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        (*cinfo->err->format_message)(cinfo, e->message);
        std::longjmp(e->jump, 1);
    }
    // Warnings have a negative level; trace messages have 0 or more and are dropped. Later
    // warnings do not replace the first.
    if (level < 0 && e->warning[0] == 0)
        (*cinfo->err->format_message)(cinfo, e->warning);
}

// jpeg_std_error fills in the whole table of defaults, so the two callbacks have to be set after
// it.
void installErrorManager(ErrorManager& e) {
    jpeg_std_error(&e.base);
    e.base.error_exit = onError;
    e.base.emit_message = onMessage;
    e.message[0] = 0;
    e.warning[0] = 0;
}

// Huffman coding spends at least one bit on every MCU of a scan: a file with
// fewer bytes than that cannot hold the picture its frame header declares, and
// must not make us allocate it. (Arithmetic coding has no such floor.)
bool tooShortForItsSize(const jpeg_decompress_struct& c, std::size_t size) {
    // The factors are divisors below, so a value of 0 has to be turned away here.
    if (c.arith_code || c.max_h_samp_factor < 1 || c.max_v_samp_factor < 1)
        return false;
    const std::uint64_t mcuWidth = 8u * std::uint64_t(c.max_h_samp_factor);
    const std::uint64_t mcuHeight = 8u * std::uint64_t(c.max_v_samp_factor);
    // Partial MCUs at the edges count as whole. For 4000 × 3000 pixels with factors 2 and 2 an MCU
    // is 16 × 16, giving 250 × 188 = 47000 MCUs, so fewer than 5875 bytes is too short.
    const std::uint64_t mcus =
        ((c.image_width + mcuWidth - 1) / mcuWidth) * ((c.image_height + mcuHeight - 1) / mcuHeight);
    return std::uint64_t(size) < mcus / 8;
}

const char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";
constexpr std::size_t kXmpSignatureSize = sizeof(kXmpSignature); // with the NUL

// Progressive files with thousands of tiny scans take forever to decode; no
// real encoder writes more than a few dozen.
constexpr int kMaxScans = 500;

// libjpeg calls this every few rows, also inside the long scan passes of a
// progressive file, so a stop request ends even a huge decode soon.
struct ProgressMonitor {
    jpeg_progress_mgr base; // first: libjpeg hands back a pointer to it
    // Null until read() sets it, so a stop request has no effect while the header is read.
    DecodeSink* sink = nullptr;
    // Lets fail() tell a cancelled read from a corrupt file, as both leave libjpeg by the same
    // jump.
    bool stopped = false;
};

extern "C" void onProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    // Scans are numbered from 1, so the 500th still passes and the 501st ends the read.
    if (d->input_scan_number > kMaxScans) {
        std::snprintf(e->message, sizeof e->message, "too many scans (more than %d)", kMaxScans);
        std::longjmp(e->jump, 1);
    }
    auto* monitor = reinterpret_cast<ProgressMonitor*>(cinfo->progress);
    if (monitor->sink && monitor->sink->stopRequested()) {
        monitor->stopped = true;
        std::snprintf(e->message, sizeof e->message, "stopped");
        std::longjmp(e->jump, 1);
    }
}

// Serves as the decoder's output space and the encoder's input space. Any mode other than grey or
// CMYK is taken as RGB.
J_COLOR_SPACE colourSpace(const PixelFormat& format) {
    return format.mode == PixelFormat::kModeGray   ? JCS_GRAYSCALE
           : format.mode == PixelFormat::kModeCMYK ? JCS_CMYK
                                                   : JCS_RGB;
}

// Once opened, cinfo holds pointers to err and progress in the same object, so a Decoder must stay
// where it is and not be copied.
struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    ProgressMonitor progress;
    // cinfo starts out uninitialised; destroying it before libjpeg has created it would work on
    // garbage pointers.
    bool created = false;
    ~Decoder() {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

bool stepCreate(Decoder* d, const std::uint8_t* data, std::size_t size) {
    // setjmp returns 0 when it arms the jump and 1 when a callback jumps back here, which turns
    // the error into false. The other steps work the same way.
    if (setjmp(d->err.jump))
        return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    // Has to follow jpeg_create_decompress, which clears the struct apart from its error manager
    // and client data.
    d->progress.base.progress_monitor = onProgress;
    d->cinfo.progress = &d->progress.base;
    // libjpeg reads straight from data without copying it, so the bytes must outlive the decoder.
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    // Markers are kept only if asked for before the header is read. APP1 carries EXIF and XMP,
    // APP2 the ICC profile; 0xFFFF keeps segments at full length.
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d->cinfo, TRUE);
    return true;
}

// On success the caller owns *icc and must release it with free(). A file without a usable profile
// still returns true, with *icc null.
bool stepIcc(Decoder* d, JOCTET** icc, unsigned int* length) {
    if (setjmp(d->err.jump))
        return false;
    if (!jpeg_read_icc_profile(&d->cinfo, icc, length)) {
        *icc = nullptr;
        *length = 0;
    }
    return true;
}

bool stepStart(Decoder* d, J_COLOR_SPACE out) {
    if (setjmp(d->err.jump))
        return false;
    // jpeg_read_header picks a default output space, so this choice must come after it and before
    // decompression starts.
    d->cinfo.out_color_space = out;
    jpeg_start_decompress(&d->cinfo);
    return true;
}

bool stepRows(Decoder* d, JSAMPARRAY rows, JDIMENSION count, JDIMENSION* got) {
    if (setjmp(d->err.jump))
        return false;
    *got = jpeg_read_scanlines(&d->cinfo, rows, count);
    return true;
}

bool stepFinish(Decoder* d) {
    if (setjmp(d->err.jump))
        return false;
    // Needs all rows to have been read. It reads on to the end marker, so data that stops short of
    // it fails here as truncated.
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

[[noreturn]] void fail(const Decoder& d, const QString& name) {
    if (d.progress.stopped)
        throw ImageIOException(ImageIOException::Kind::Cancelled,
                               QString("Reading the JPEG file \"%1\" was cancelled.").arg(name));
    throw ImageIOException(
        ImageIOException::Kind::CorruptData,
        QString("Cannot read the JPEG file \"%1\": %2").arg(name, QString::fromUtf8(d.err.message)));
}

// Header, colour model and metadata of a decoder whose header has been read.
ImageFileInfo headerInfo(Decoder& d, const QString& name) {
    ImageFileInfo info;
    info.fileType = ImageFileInfo::FileType::Jpeg;
    info.width = std::int32_t(d.cinfo.image_width);
    info.height = std::int32_t(d.cinfo.image_height);
    info.bitsPerSample = 8;
    // storedFormat names the model the samples are decoded to, not the coded one: libjpeg turns
    // YCbCr into RGB and YCCK into CMYK.
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.storedFormat = PixelFormat::make(PixelFormat::kModeGray, 1, false);
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.storedFormat = PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
        break;
    case JCS_RGB:
    case JCS_YCbCr:
        info.storedFormat = PixelFormat::rgb();
        break;
    default:
        throw ImageIOException(ImageIOException::Kind::UnsupportedFormat,
                               QString("The JPEG file \"%1\" uses a colour space that is not supported.").arg(name));
    }
    // Unit 1 is dots per inch and 2 dots per centimetre, so 118 per centimetre becomes 299.72 per
    // inch. Unit 0 gives only an aspect ratio and is ignored.
    if (d.cinfo.saw_JFIF_marker && d.cinfo.X_density > 0 && d.cinfo.Y_density > 0 &&
        (d.cinfo.density_unit == 1 || d.cinfo.density_unit == 2)) {
        const double toInch = d.cinfo.density_unit == 2 ? 2.54 : 1.0;
        info.xResolution = d.cinfo.X_density * toInch;
        info.yResolution = d.cinfo.Y_density * toInch;
    }
    bool exifOrientation = false;
    for (jpeg_saved_marker_ptr m = d.cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1)
            continue;
        if (m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            ImageFileInfo exif;
            // Zero stands for "not given", so that an orientation of 1 written in the file can be
            // told from a missing one.
            exif.orientation = 0;
            ExifBlock::read(m->data, m->data_length, exif);
            if (exif.orientation) {
                info.orientation = exif.orientation;
                exifOrientation = true;
            }
            if (exif.xResolution > 0) {
                info.xResolution = exif.xResolution;
                info.yResolution = exif.yResolution;
            }
            if (!exif.creatorTool.isEmpty())
                info.creatorTool = exif.creatorTool;
        } else if (m->data_length > kXmpSignatureSize &&
                   std::memcmp(m->data, kXmpSignature, kXmpSignatureSize) == 0) {
            // Copies the bytes, since the marker list belongs to the decoder and goes with it.
            info.xmpPacket = QByteArray(reinterpret_cast<const char*>(m->data) + kXmpSignatureSize,
                                        int(m->data_length - kXmpSignatureSize));
        }
    }
    if (!info.xmpPacket.isEmpty()) {
        // XMP is read after the loop, so the order of the segments in the file does not decide
        // which orientation wins.
        const int orientation = info.orientation;
        XmpMetadata::read(info.xmpPacket, info);
        // EXIF is what cameras and most tools write; it wins over XMP.
        if (exifOrientation)
            info.orientation = orientation;
    }
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (stepIcc(&d, &icc, &iccLength) && icc) {
        info.iccProfile = QByteArray(reinterpret_cast<const char*>(icc), int(iccLength));
        // The profile was allocated by libjpeg with malloc and has been copied above.
        std::free(icc);
    }
    return info;
}

void openDecoder(Decoder& d, const std::uint8_t* data, std::size_t size, const QString& name) {
    installErrorManager(d.err);
    // Must be in place before stepCreate, as creating the decompressor can already report an error
    // through it.
    d.cinfo.err = &d.err.base;
    if (size == 0)
        throw ImageIOException(ImageIOException::Kind::CorruptData,
                               QString("The JPEG file \"%1\" is empty.").arg(name));
    if (!stepCreate(&d, data, size))
        fail(d, name);
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    bool created = false;
    // Closed by the destructor when a write is abandoned; write() sets it to null after closing it
    // itself.
    std::FILE* file = nullptr;
    ~Encoder() {
        if (created)
            jpeg_destroy_compress(&cinfo);
        if (file)
            std::fclose(file);
    }
};

bool stepEncodeStart(Encoder* e, const ImageFileInfo* info, int quality, const QByteArray* exif,
                     const QByteArray* xmp) {
    if (setjmp(e->err.jump))
        return false;
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    jpeg_stdio_dest(&e->cinfo, e->file);
    e->cinfo.image_width = JDIMENSION(info->width);
    e->cinfo.image_height = JDIMENSION(info->height);
    // The input layout must be set before jpeg_set_defaults, which derives the file's colour space
    // from it. The quality follows, because the defaults would overwrite it.
    e->cinfo.input_components = info->storedFormat.colourChannels;
    e->cinfo.in_color_space = colourSpace(info->storedFormat);
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    // The density fields hold 16 bits. Below 65535 the rounded value still fits; 299.72 is stored
    // as 300.
    if (info->xResolution > 0 && info->yResolution > 0 && info->xResolution < 65535 && info->yResolution < 65535) {
        e->cinfo.density_unit = 1;
        e->cinfo.X_density = UINT16(info->xResolution + 0.5);
        e->cinfo.Y_density = UINT16(info->yResolution + 0.5);
    }
    jpeg_start_compress(&e->cinfo, TRUE);
    // Extra markers are accepted only between jpeg_start_compress and the first row.
    jpeg_write_marker(&e->cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif->constData()),
                      unsigned(exif->size()));
    if (!xmp->isEmpty())
        jpeg_write_marker(&e->cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(xmp->constData()),
                          unsigned(xmp->size()));
    if (!info->iccProfile.isEmpty())
        jpeg_write_icc_profile(&e->cinfo, reinterpret_cast<const JOCTET*>(info->iccProfile.constData()),
                               unsigned(info->iccProfile.size()));
    return true;
}

bool stepEncodeRow(Encoder* e, JSAMPROW row) {
    if (setjmp(e->err.jump))
        return false;
    jpeg_write_scanlines(&e->cinfo, &row, 1);
    return true;
}

bool stepEncodeFinish(Encoder* e) {
    if (setjmp(e->err.jump))
        return false;
    // libjpeg reports an error here unless all image_height rows have been written.
    jpeg_finish_compress(&e->cinfo);
    return true;
}

} // namespace

ImageFileInfo JpegCodec::readInfo(const std::uint8_t* data, std::size_t size, const QString& name) {
    Decoder d;
    openDecoder(d, data, size, name);
    return headerInfo(d, name);
}

void JpegCodec::read(const std::uint8_t* data, std::size_t size, const QString& name, DecodeSink& sink) {
    Decoder d;
    openDecoder(d, data, size, name);
    const ImageFileInfo info = headerInfo(d, name);
    // Both size checks come before begin() and before stepStart, where libjpeg allocates its
    // decoding buffers.
    sink.checkSize(info);
    if (tooShortForItsSize(d.cinfo, size))
        throw ImageIOException(ImageIOException::Kind::CorruptData,
                               QString("Cannot read the JPEG file \"%1\": it is far too short for its "
                                       "declared size of %2 × %3 pixels")
                                   .arg(name)
                                   .arg(info.width)
                                   .arg(info.height));
    sink.begin(info);
    // Set before stepStart because that call already reads all scans of a progressive file, which
    // can take long.
    d.progress.sink = &sink;
    if (!stepStart(&d, colourSpace(info.storedFormat)))
        fail(d, name);
    // libjpeg writes output_components samples per pixel, while the row length below is reckoned
    // from colourChannels; the two must agree.
    if (int(d.cinfo.output_components) != info.storedFormat.colourChannels)
        throw ImageIOException(ImageIOException::Kind::UnsupportedFormat,
                               QString("The JPEG file \"%1\" has an unexpected sample layout.").arg(name));
    // Adobe applications store CMYK inverted and mark the file with APP14.
    const bool invert = info.storedFormat.mode == PixelFormat::kModeCMYK && d.cinfo.saw_Adobe_marker;
    const std::size_t rowSamples = std::size_t(info.width) * std::size_t(info.storedFormat.colourChannels);
    constexpr int kBatch = kRowsBeforeCommit;
    JSAMPROW rows[kBatch];
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const std::int32_t first = std::int32_t(d.cinfo.output_scanline);
        // The last batch takes only the rows that are left.
        const int count = std::min<int>(kBatch, int(d.cinfo.output_height - d.cinfo.output_scanline));
        for (int i = 0; i < count; ++i)
            rows[i] = sink.row(first + i);
        // libjpeg writes one row per call for most images; keep asking.
        int done = 0;
        while (done < count) {
            JDIMENSION got = 0;
            if (!stepRows(&d, rows + done, JDIMENSION(count - done), &got))
                fail(d, name);
            // Without this check a call that yields no rows would keep the loop running forever.
            if (got == 0)
                fail(d, name);
            done += int(got);
        }
        for (int i = 0; i < count; ++i) {
            // Inversion has to precede commit(), which hands the row on as finished. A stored 255
            // becomes 0 and a stored 55 becomes 200.
            if (invert) {
                std::uint8_t* p = rows[i];
                for (std::size_t s = 0; s < rowSamples; ++s)
                    p[s] = std::uint8_t(255 - p[s]);
            }
            sink.commit(first + i);
        }
    }
    if (!stepFinish(&d))
        fail(d, name);
    // Damaged scan data still gives a picture, as other readers show it; say so.
    if (d.err.warning[0]) {
        qWarning("Warning: the JPEG file \"%s\" has corrupt data (%s); the picture may be damaged.",
                 qUtf8Printable(name), d.err.warning);
        sink.warn(QStringLiteral("The JPEG file \"%1\" has corrupt data (%2); the picture may be damaged.")
                      .arg(name, QString::fromLocal8Bit(d.err.warning)));
    }
}

void JpegCodec::write(const QString& path, const ImageFileInfo& info, int quality, EncodeSource& source) {
    Encoder e;
    installErrorManager(e.err);
    e.cinfo.err = &e.err.base;
    e.file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!e.file)
        throw ImageIOException(ImageIOException::Kind::OpenFailed,
                               QString("Cannot create the file \"%1\".").arg(path));
    const auto writeFailed = [&]() {
        return ImageIOException(ImageIOException::Kind::WriteFailed,
                                QString("Cannot write the JPEG file \"%1\": %2")
                                    .arg(path, QString::fromUtf8(e.err.message)));
    };
    // Both blocks are built here and passed by pointer, because a jump out of the step function
    // would skip the destructors of objects created inside it.
    const QByteArray exif = ExifBlock::build(info);
    QByteArray xmp = XmpMetadata::build(info);
    // A packet too large for one APP1 segment is left out rather than split.
    if (!xmp.isEmpty()) {
        xmp.prepend(QByteArray(kXmpSignature, int(kXmpSignatureSize)));
        // A segment's 16-bit length counts its own two bytes, leaving 65533. The signature takes
        // 29 of them, so a packet may have up to 65504 bytes.
        if (xmp.size() > 65533)
            xmp.clear();
    }
    if (!stepEncodeStart(&e, &info, std::max(1, std::min(100, quality)), &exif, &xmp))
        throw writeFailed();
    // libjpeg writes the Adobe marker for CMYK output, so the samples are stored inverted to
    // match; read() undoes this on seeing the marker.
    const bool invert = info.storedFormat.mode == PixelFormat::kModeCMYK;
    std::vector<std::uint8_t> inverted;
    if (invert)
        inverted.resize(std::size_t(info.width) * 4);
    for (std::int32_t y = 0; y < info.height; ++y) {
        const std::uint8_t* row = source.row(y);
        if (invert) {
            for (std::size_t s = 0; s < inverted.size(); ++s)
                inverted[s] = std::uint8_t(255 - row[s]);
            // The source's row is const, so the inverted samples go through a buffer of their own,
            // reused for each row.
            row = inverted.data();
        }
        if (!stepEncodeRow(&e, const_cast<JSAMPROW>(row)))
            throw writeFailed();
    }
    if (!stepEncodeFinish(&e))
        throw writeFailed();
    // A full disk may show up only when buffered data is flushed or the file is closed. Both
    // results are taken before either is judged, so the file is closed in any case.
    const bool flushed = std::fflush(e.file) == 0 && !std::ferror(e.file);
    const bool closed = std::fclose(e.file) == 0;
    // Keeps the destructor from closing the file a second time, also when the throw below is
    // reached.
    e.file = nullptr;
    if (!flushed || !closed) {
        // libjpeg had no part in this failure, so the text that writeFailed() reads has to be
        // filled in by hand.
        std::strcpy(e.err.message, "the data could not be written to disk");
        throw writeFailed();
    }
}

} // namespace lustrane
