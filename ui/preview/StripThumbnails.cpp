/*
 * Renders small pictures of a batch's files on a worker thread, one file at a time, and hands them
 * to the strip widget. A request puts an id in the queue, startNext gathers from the host what the
 * job needs, and loaded takes the result back and starts the next job. The worker gets a copy of
 * the job and touches no member of the object, so the queue and maps need no lock. The scaled
 * source of a file is kept between jobs, so a changed setting costs a render but no read.
 */
#include "ui/preview/StripThumbnails.h"

#include "app/FileNameCodec.h"
#include "app/codecs/ImageIO.h"
#include "app/codecs/ImageIOException.h"
#include "filter/FilterFactory.h"
#include "render/IHostAdapter.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "ui/preview/MultipleThumbnailsWidget.h"

#include <QFileInfo>
#include <QListWidgetItem>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>

namespace lustrane {

namespace {

// The empty deleter makes this a view that owns nothing: the buffer must outlive every copy of the
// pointer.
std::shared_ptr<VTImageBuffer> viewOf(VTImageBuffer& buffer) {
    return std::shared_ptr<VTImageBuffer>(&buffer, [](VTImageBuffer*) {});
}

} // namespace

// A file's picture, read as the render reads it and scaled into the strip's box. It is
// read once per file and box; every later thumbnail of the file renders from it and only
// reads it.
struct StripSource {
    StripSource(int box_, int width_, int height_, double scale_, const PixelFormat& format_,
                const Rect& rect)
        : box(box_), width(width_), height(height_), scale(scale_), format(format_), picture(format_, rect) {}
    // The strip's item size this picture was scaled for; startNext reuses the picture only while
    // the size still matches.
    int box;
    QString warning;   // the reader's, for a damaged file that still gave a picture
    int width, height; // the file's own size
    // Picture pixels per file pixel, at most 1; the render gets it along with the full-size
    // bounds.
    double scale;
    PixelFormat format; // as the render is asked for it
    Image<uchar> picture;
};

namespace {

// Off the GUI thread: null when the file cannot be read, with the reader's reason in error.
std::shared_ptr<StripSource> readStripSource(const QString& path, int box, QString& error) {
    std::shared_ptr<VTImageBuffer> buffer;
    QString warning;
    try {
        ImageIO io;
        io.readImage(path);
        buffer = io.currentImageBuffer();
        warning = io.readWarning();
    } catch (const ImageIOException& e) {
        error = e.message();
        return nullptr;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Ran out of memory.");
        return nullptr;
    } catch (...) {
        return nullptr;
    }
    // An empty picture counts as unreadable too, but leaves error empty, so the message carries no
    // reason.
    if (!buffer || buffer->bounds.width() <= 0 || buffer->bounds.height() <= 0)
        return nullptr;
    const int w = buffer->bounds.width();
    const int h = buffer->bounds.height();
    // Fits the picture into nine tenths of the box and does not enlarge small ones. A 4000 x 2000
    // file in a box of 100 gives f = 0.0225 and a picture of 90 x 45.
    const double f = std::min(1.0, std::min(0.9 * box / w, 0.9 * box / h));
    // A very long, thin file would round to no pixels on its short side, hence the minimum of 1.
    const int outW = std::max(1, int(w * f + 0.5));
    const int outH = std::max(1, int(h * f + 0.5));
    // Transparency stays with the picture: some effects draw around its shape.
    const int channels = buffer->channels;
    const bool alpha = channels == 4 || channels == 2;
    PixelFormat format;
    format.hasAlpha = alpha;
    format.totalChannels = alpha ? 4 : 3;
    const int outChannels = format.totalChannels;
    auto result = std::make_shared<StripSource>(box, w, h, f, format, Rect(0, 0, outW, outH));
    result->warning = warning;
    Image<uchar>& source = result->picture;
    // Grey is spread over three colour channels by the min below. With two channels in the file,
    // outputs 0 to 2 read channel 0 and output 3, the alpha, reads channel 1.
    const int colourChannels = alpha ? channels - 1 : channels;
    for (int y = 0; y < outH; ++y) {
        // Takes the nearest row at the centre of the output pixel: with f = 0.5, rows 0 and 1 read
        // rows 1 and 3. The min keeps rounding from running past the last row.
        const int sy = std::min(h - 1, int((y + 0.5) / f));
        uchar* out = source.buffer.data + static_cast<std::ptrdiff_t>(y) * source.buffer.rowBytes;
        const uchar* row = buffer->data + static_cast<std::ptrdiff_t>(sy) * buffer->rowBytes;
        for (int x = 0; x < outW; ++x) {
            const int sx = std::min(w - 1, int((x + 0.5) / f));
            for (int c = 0; c < outChannels; ++c) {
                const int channel = c == 3 ? channels - 1 : std::min(c, colourChannels - 1);
                if (buffer->elementSize == 2) {
                    const auto* p = reinterpret_cast<const std::uint16_t*>(row) + sx * channels + channel;
                    // Sixteen-bit samples have their full value at 32768, not 65535: 16384 becomes
                    // 128, 32768 becomes 255, and anything above is held at 255.
                    out[x * outChannels + c] = uchar(std::min(255, (int(*p) * 255 + 16384) >> 15));
                } else {
                    out[x * outChannels + c] = row[sx * channels + channel];
                }
            }
        }
    }
    return result;
}

// Off the GUI thread: the source rendered with the file's own setting; the plain
// source when the render fails or is aborted (aborted is then set).
QImage renderStripPicture(const StripJob& job, StripSource& strip, bool& aborted) {
    aborted = false;
    Image<uchar>& source = strip.picture;
    const PixelFormat& format = strip.format;
    const bool alpha = format.hasAlpha;
    const int outChannels = format.totalChannels;
    const Rect small = source.buffer.bounds;
    const int outW = small.width();
    const int outH = small.height();
    Image<uchar> output(format, small);
    // Filled first, so there is a picture to show even when there is no filter or the job was
    // aborted before the render.
    output.copyOverlapFrom(source);
    if (job.filter && !job.abort->isAborted()) {
        const Rect whole(0, 0, strip.width, strip.height);
        try {
            const RenderRequest request(nullptr, job.abort.get(), job.filter, strip.scale, false,
                                        job.settings, false, true, format, whole, whole, whole, job.tag, 3,
                                        viewOf(source.buffer), viewOf(output.buffer), nullptr, nullptr, small,
                                        small);
            if (finalRender(request) != kResultDone)
                output.copyOverlapFrom(source);
        } catch (...) {
            // The render may have stopped halfway; the copy replaces whatever it had written.
            output.copyOverlapFrom(source);
        }
    }
    // Read after the render, so an abort that came too late to stop it still counts and loaded
    // queues the file again.
    aborted = job.abort->isAborted();
    // Over the strip's light grey, as the preview shows transparency.
    QImage picture(outW, outH, QImage::Format_RGB888);
    for (int y = 0; y < outH; ++y) {
        const uchar* in = output.buffer.data + static_cast<std::ptrdiff_t>(y) * output.buffer.rowBytes;
        uchar* out = picture.scanLine(y);
        for (int x = 0; x < outW; ++x) {
            // Blends with rounding: a sample of 100 at alpha 128 gives (12800 + 30480 + 127) / 255
            // = 170.
            const int a = alpha ? in[x * outChannels + 3] : 255;
            for (int c = 0; c < 3; ++c)
                out[x * 3 + c] = uchar((in[x * outChannels + c] * a + 0xf0 * (255 - a) + 127) / 255);
        }
    }
    return picture;
}

// Expects three bytes per pixel. Rows are copied one by one because the two row strides may
// differ: QImage pads rows to four bytes, so 90 pixels take 272 bytes, not 270.
std::shared_ptr<Image<uchar>> toStripImage(const QImage& picture) {
    PixelFormat format;
    format.colourChannels = 3;
    format.totalChannels = 3;
    format.hasAlpha = false;
    auto image = std::make_shared<Image<uchar>>(format, Rect(0, 0, picture.width(), picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(image->buffer.data + y * image->buffer.rowBytes, picture.constScanLine(y),
                    static_cast<std::size_t>(picture.width()) * 3);
    return image;
}

} // namespace

StripThumbnails::StripThumbnails(IHostAdapter* host, MultipleThumbnailsWidget* strip, QObject* parent)
    : QObject(parent), m_host(host), m_strip(strip) {
    connect(&m_watcher, &QFutureWatcher<StripResult>::finished, this, &StripThumbnails::loaded);
}

// Aborting first shortens the wait, though a file read under way runs to its end, since only the
// render looks at the flag.
StripThumbnails::~StripThumbnails() {
    if (m_jobAbort)
        m_jobAbort->setAborted();
    m_watcher.waitForFinished();
}

// The result is square whatever the shape of the picture: a box of 100 gives 90 x 90. Without a
// strip the box counts as 16.
std::shared_ptr<Image<uchar>> StripThumbnails::placeholder(const QImage& picture) const {
    const int box = std::max(16, m_strip ? m_strip->maximumItemSize() : 0);
    const QImage scaled =
        picture.scaled(box * 9 / 10, box * 9 / 10, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB888);
    return toStripImage(scaled);
}

void StripThumbnails::add(int id, const Image<uchar>& placeholder, const QString& name) {
    if (!m_strip)
        return;
    // Forgets the kept picture, so a job started from here reads the file afresh.
    m_sources.remove(id);
    m_strip->AddThumbnail(id, placeholder, fileNameForDisplay(QFileInfo(name).fileName()),
                          fileNameForDisplay(name));
    request(id);
}

// Only sets the flag. The job still finishes through loaded, which puts the id back at the front.
void StripThumbnails::yield() {
    if (m_jobAbort)
        m_jobAbort->setAborted();
}

void StripThumbnails::stop() {
    // Nothing sets this back. It makes loaded drop the last result instead of queuing the file
    // again.
    m_stopped = true;
    yield();
    m_queue.clear();
}

void StripThumbnails::markUnreadable(int id, const QString& why) {
    if (!m_host || !m_strip || m_unreadable.contains(id))
        return;
    // From here on request refuses the id, and a second call for it returns early, so the signal
    // is sent once per file.
    m_unreadable.insert(id);
    const QString path = fileNameForDisplay(m_host->imageName(id));
    const QString name = QFileInfo(path).fileName();
    for (int row = 0; row < m_strip->count(); ++row) {
        if (m_strip->fileIndexAt(row) != id)
            continue;
        QListWidgetItem* item = m_strip->item(row);
        item->setText(tr("%1 (cannot be read)").arg(name));
        item->setToolTip(tr("%1 cannot be read; it is left as it is.").arg(path));
        item->setForeground(QColor(170, 30, 30));
    }
    QString message = tr("%1 cannot be read and will be left as it is.").arg(path);
    if (!why.isEmpty())
        message += QStringLiteral(" ") + why;
    emit unreadableFile(message);
}

void StripThumbnails::request(int id) {
    // Thumbnails are read from the files of a batch; an editor's layer is no file and its
    // window shows no strip, so there is nothing to read (and nothing unreadable to report).
    if (m_stopped || m_unreadable.contains(id) || !m_strip || !m_host || !m_host->isBatchCapable())
        return;
    // A waiting id keeps its place. Settings are fetched when the job starts, so several requests
    // in a row end in one render with the latest setting.
    if (!m_queue.contains(id))
        m_queue.append(id);
    // A thumbnail that renders with an older setting of this file starts again.
    if (id == m_loading && m_jobAbort)
        m_jobAbort->setAborted();
    startNext();
}

// m_loading is -1 between jobs; any other value keeps a second job from starting.
void StripThumbnails::startNext() {
    if (m_stopped || m_loading >= 0 || m_queue.isEmpty() || !m_strip || !m_host)
        return;
    m_loading = m_queue.takeFirst();
    if (!m_filter)
        m_filter = createFilter(0);
    StripJob job;
    job.path = m_host->imageName(m_loading);
    job.box = std::max(16, m_strip->maximumItemSize());
    // A setting the host does not hold yet wins over the stored one.
    const auto unstored = m_unstored.constFind(m_loading);
    job.settings = unstored != m_unstored.constEnd() ? unstored.value() : m_host->imageSettings(m_loading);
    job.filter = m_filter;
    // A fresh flag per job, so an abort meant for the previous one cannot stop this one.
    job.abort = std::make_shared<LowPriorityAbort>();
    job.tag = m_host->imageTag(m_loading);
    const auto cached = m_sources.find(m_loading);
    if (cached != m_sources.end() && cached.value()->box == job.box)
        job.source = cached.value();
    m_jobAbort = job.abort;
    // The job is captured by value and every host call is made above, on the calling thread.
    m_watcher.setFuture(QtConcurrent::run([job] {
        StripResult result;
        result.source = job.source ? job.source : readStripSource(job.path, job.box, result.error);
        if (result.source)
            result.picture = renderStripPicture(job, *result.source, result.aborted);
        return result;
    }));
}

void StripThumbnails::loaded() {
    const int id = m_loading;
    // Cleared before the early return, so idle is also right after stop.
    m_loading = -1;
    m_jobAbort.reset();
    if (m_stopped || id < 0)
        return;
    // Copied out, because a slot of the signals below may call request, which can start another
    // job and give the watcher a new future.
    const StripResult result = m_watcher.result();
    // Told once per file, when it is first read.
    if (result.source && !m_sources.contains(id) && !result.source->warning.isEmpty())
        emit damagedFile(result.source->warning);
    // Kept even when the render was aborted, so the repeat skips the read.
    if (result.source)
        m_sources.insert(id, result.source);
    if (result.picture.isNull())
        markUnreadable(id, result.error);
    else if (m_strip)
        m_strip->UpdateThumbnail(id, *toStripImage(result.picture), true);
    // The plain picture stands in until the repeat is done. An id that request has already queued
    // is not added twice.
    if (result.aborted && !m_queue.contains(id))
        m_queue.prepend(id);
    startNext();
}

} // namespace lustrane
