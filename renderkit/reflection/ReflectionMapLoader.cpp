/*
 * Turns a reflection-map value into an 8-bit image. The value's file name is resolved to a path
 * under the factory or user settings folder, the file is opened and decoded through QImage, and
 * the pixels are repacked into the renderer's own image type. loadReflectionMapImage then matches
 * colour mode and channel count to the picture. Read and conversion errors travel as a result code
 * with a message; a code other than done makes the loader use a map of zeros and hand the message
 * back. On request the map is finally extended by mirroring.
 */
#include "renderkit/reflection/ReflectionMapLoader.h"

#include "image/BadAllocation.h"
#include "image/ParallelParts.h"
#include "image/geometry/Rect.h"
#include "platform/RegularFile.h"
#include "renderkit/progress/RowProgress.h"
#include "renderkit/reflection/ReflectionMapServices.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include <unistd.h>

namespace lustrane {

namespace {

// The image stays unset, so the code has to be checked before the image is used.
ReadImage8Result failure(VTResult code, const QString& message) {
    ReadImage8Result r;
    r.code = code;
    r.message = message;
    return r;
}

ReadImage8Result convertQImage(const QString& fileName, QImage image) {
    // Only a gray palette may stay indexed, since the indexed branch below writes a single
    // channel; coloured palettes are expanded first.
    if (image.format() == QImage::Format_Indexed8 && !image.isGrayscale())
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32) {
        // Gray JPEGs decode as Grayscale8 and PNGs as premultiplied or 64-bit layouts; bring
        // them to the plain layouts instead of refusing a valid file.
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    // convertToFormat gives a null image when it fails, so this test has to follow both
    // conversions.
    if (image.isNull() || image.sizeInBytes() == 0)
        return failure(kResultFailed,
                       QStringLiteral("The reflection map \"%1\" could not be converted.").arg(fileName));

    const bool indexed = image.format() == QImage::Format_Indexed8;
    const bool alpha = image.format() == QImage::Format_ARGB32;
    // A 32-bit image whose pixels are all gray becomes one channel too. Its mode is then gray, and
    // loadReflectionMapImage converts it when the picture has another mode.
    const bool gray = indexed || image.isGrayscale();
    const PixelFormat format =
        PixelFormat::make(gray ? PixelFormat::kModeGray : PixelFormat::kModeRGB, gray ? 1 : 3, alpha);
    ReadImage8Result r;
    r.image = std::make_shared<Image<uchar>>(format, Rect(0, 0, image.width(), image.height()));
    const int step = format.totalChannels;
    const QVector<QRgb> palette = image.colorTable();
    for (int y = 0; y < image.height(); ++y) {
        uchar* out = r.image->rowPtr(y);
        if (indexed) {
            const uchar* in = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                // An index past the end of the palette reads as black instead of out of bounds.
                const QRgb c = in[x] < palette.size() ? palette[in[x]] : 0;
                // The weights add up to 32, so the shift keeps grays exact: 200 gives 6400 >> 5 =
                // 200.
                out[x] = static_cast<uchar>((11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) >> 5);
            }
            continue;
        }
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, out += step) {
            const QRgb c = in[x];
            out[0] = static_cast<uchar>(qRed(c));
            if (!gray) {
                out[1] = static_cast<uchar>(qGreen(c));
                out[2] = static_cast<uchar>(qBlue(c));
            }
            if (alpha)
                out[format.colourChannels] = static_cast<uchar>(qAlpha(c));
        }
    }
    r.code = kResultDone;
    return r;
}

bool isAbsoluteName(const QString& name) {
    return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
           (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter());
}

// Replaces a map that could not be used. It has the picture's mode, at least one colour channel
// and no alpha, so wrapping and blurring can run on it as on a map from a file.
std::shared_ptr<Image<uchar>> zeroMap(const PixelFormat& target) {
    auto map = std::make_shared<Image<uchar>>(
        PixelFormat::make(target.mode, std::max(1, target.colourChannels), false), Rect(0, 0, 100, 100));
    map->fillRect(0, map->bounds());
    return map;
}

} // namespace

ReadImage8Result readImage8(QIODevice& device, const QString& fileName) {
    try {
        QImageReader reader(&device);
        reader.setDecideFormatFromContent(true);
        // The size is asked for before decoding, so an oversized map can be refused before its
        // pixels are allocated. The product is taken in 64 bits, as 65536 x 65536 would overflow
        // an int.
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > kMaxReflectionMapPixels)
            return failure(kResultFailed,
                           QStringLiteral("The reflection map \"%1\" is too large (%2 x %3 pixels).")
                               .arg(fileName)
                               .arg(size.width())
                               .arg(size.height()));
        QImage image;
        if (!reader.read(&image) || image.isNull() || image.sizeInBytes() == 0)
            return failure(kResultFailed, QStringLiteral("The reflection map \"%1\" could not be read: %2")
                                              .arg(fileName, reader.errorString()));
        // Some formats do not tell their size before decoding; size() is then invalid and the
        // limit is first applied here.
        if (qint64(image.width()) * image.height() > kMaxReflectionMapPixels)
            return failure(kResultFailed,
                           QStringLiteral("The reflection map \"%1\" is too large.").arg(fileName));
        return convertQImage(fileName, std::move(image));
    } catch (const std::bad_alloc&) {
        return failure(kResultOutOfMemory,
                       QStringLiteral("Not enough memory to read the reflection map \"%1\".").arg(fileName));
    }
}

ReadImage8Result readImage8File(const QString& fileName) {
    // A FIFO would block the open, and with it the render, for ever.
    const int fd = platform::openRegularFileForReading(QFile::encodeName(fileName).toStdString());
    if (fd < 0) {
        const QString why = errno == EINVAL ? QStringLiteral("it is not a regular file")
                                            : QString::fromLocal8Bit(std::strerror(errno));
        return failure(kResultFailed,
                       QStringLiteral("The reflection map \"%1\" could not be read: %2").arg(fileName, why));
    }
    QFile file;
    // After a successful open the QFile owns the descriptor and closes it; after a failed one it
    // is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(kResultFailed, QStringLiteral("The reflection map \"%1\" could not be read: %2")
                                          .arg(fileName, file.errorString()));
    }
    return readImage8(file, fileName);
}

QString reflectionMapFilePath(const QString& folder, const QString& fileName) {
    if (folder.isEmpty())
        return QString();
    // Both separators split and empty parts vanish: a\b//c.jpg gives a, b and c.jpg. A leading
    // slash is lost as well, so isAbsoluteName has to look at the whole name.
    QStringList parts = fileName.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    if (parts.isEmpty())
        return QString();
    // A name from a preset or the host never reaches outside the maps folder: absolute
    // names and names that climb with ".." keep only their last component.
    if (isAbsoluteName(fileName) || parts.contains(QStringLiteral("..")))
        parts = QStringList{parts.last()};
    // By now C:\maps\x.jpg and ../x.jpg have both become x.jpg, but a/.. has become a lone .. and
    // names no file.
    if (parts.last() == QLatin1String(".."))
        return QString();
    return folder + QStringLiteral("/ReflectionMaps/") + parts.join(QLatin1Char('/'));
}

std::shared_ptr<Image<uchar>> loadReflectionMapImage(const ReflectionMapValue& value,
                                                     const PixelFormat& target, bool extend,
                                                     const AbortTester& abortTester, ProgressUpdateSink* sink,
                                                     QString* error) {
    const ReflectionMapServices services = reflectionMapServices();
    // The reference points into the local services object. An unset folder function gives an empty
    // folder and so the first error below.
    const auto& folderOf = value.factory ? services.factorySettingsFolder : services.userSettingsFolder;
    const QString folder = folderOf ? folderOf() : QString();
    const QString path = reflectionMapFilePath(folder, value.fileName);

    ReadImage8Result read;
    if (folder.isEmpty())
        read = failure(kResultFailed,
                       QStringLiteral("No reflection-map folder is known for \"%1\".").arg(value.fileName));
    else if (path.isEmpty())
        read = failure(kResultFailed,
                       QStringLiteral("\"%1\" is not a reflection-map file name.").arg(value.fileName));
    else
        read = readImage8File(path);

    // Runs before the channel check, which must see the converted image: a gray map for an RGB
    // picture has one colour channel until then.
    if (read.code == kResultDone && read.image->format.mode != target.mode) {
        read.code = services.convertImageColorSpace ? services.convertImageColorSpace(read.image, target)
                                                    : kResultFailed;
        // A converter that reports success without an image counts as failed, because the code
        // below dereferences the image.
        if (read.code == kResultDone && !read.image)
            read.code = kResultFailed;
        if (read.code != kResultDone)
            read.message =
                QStringLiteral(
                    "The reflection map \"%1\" could not be converted to the picture's colour mode.")
                    .arg(path);
    }
    // A map whose colour samples do not line up with the picture's would be shaded channel
    // for channel into the wrong colours; treat it as unusable.
    if (read.code == kResultDone && read.image->format.colourChannels != target.colourChannels) {
        read.code = kResultFailed;
        read.message =
            QStringLiteral("The reflection map \"%1\" does not match the picture's colour channels.")
                .arg(path);
    }

    std::shared_ptr<Image<uchar>> map;
    if (read.code == kResultDone) {
        map = read.image;
        if (error)
            error->clear();
    } else {
        map = zeroMap(target);
        if (error)
            *error = read.message;
    }
    // The map of zeros is extended too, so its bounds follow the same rule. map is set on both
    // paths above; setupReflectionMap relies on that and dereferences the result unchecked.
    if (extend)
        map = extendReflectionMap(*map, abortTester, sink);
    return map;
}

std::shared_ptr<Image<uchar>> extendReflectionMap(const Image<uchar>& map, const AbortTester&,
                                                  ProgressUpdateSink* sink) {
    const Rect mapRect = map.bounds();
    const std::int32_t w = mapRect.width();
    const std::int32_t h = mapRect.height();
    // d is the diagonal, rounded up: 300 x 400 gives 500, so the map grows by 200 columns on the
    // left and right and by 100 rows above and below, to 700 x 600. The centre stays in place, and
    // the circle of wrapMapOntoSphere, here of radius 300, reaches past the map's corners, which
    // lie 250 from the centre.
    const std::int32_t d = static_cast<std::int32_t>(std::ceil(std::sqrt(double(w) * w + double(h) * h)));
    const Rect grown = mapRect.inflatedXY(d - w, d - h);
    auto out = std::make_shared<Image<uchar>>(map.format, grown);
    const int n = map.format.totalChannels;
    RowProgress progress(sink, 0.2, 1.0, grown.height());
    ParallelParts::forEachRect(grown.splitIntoStrips(ParallelParts::defaultPartCount()),
                               [&](const Rect& strip) {
                                   for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
                                       uchar* row = out->rowPtr(y);
                                       const bool inside = y >= mapRect.top && y < mapRect.bottom;
                                       for (std::int32_t x = grown.left; x < grown.right; ++x, row += n) {
                                           const uchar* source;
                                           if (inside && x >= mapRect.left && x < mapRect.right)
                                               source = map.pixelPtr(x, y);
                                           else {
                                               // The margin can be wider than the map: 100 x 400
                                               // gives d = 413 and 313 extra columns on each side.
                                               // One plain reflection could still miss the map
                                               // there, so this line depends on mirrorPointInt
                                               // returning a point inside mapRect.
                                               const IntPoint p = mapRect.mirrorPointInt(IntPoint{x, y});
                                               source = map.pixelPtr(p.x, p.y);
                                           }
                                           std::memcpy(row, source, static_cast<std::size_t>(n));
                                       }
                                       progress.rowDone();
                                   }
                               });
    return out;
}

} // namespace lustrane
