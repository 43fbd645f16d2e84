#include "render/delegates/RenderAndSaveToDiskDelegate.h"

#include "render/IHostAdapter.h"
#include "render/ImageFileError.h"
#include "render/PhysicalMemory.h"
#include "render/delegates/RenderErrorReport.h"
#include "render/delegates/StreamedFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

namespace lustrane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

// The layout of a loaded file when no host adapter is at hand: grey, RGB, or
// RGB with alpha by the channel count.
PixelFormat layoutOf(const VTImageBuffer& buffer) {
    switch (buffer.channels) {
    case 1:
        return PixelFormat::make(PixelFormat::kModeGray, 1, false);
    case 2:
        return PixelFormat::make(PixelFormat::kModeGray, 1, true);
    case 4:
        return PixelFormat::rgb(true);
    default:
        return PixelFormat::rgb(false);
    }
}

// Whether output holds the very samples of the picture that was loaded.
bool sameAsLoaded(const VTImageBuffer& output, const VTImageBuffer& loaded) {
    if (output.bounds != loaded.bounds || output.elementSize != loaded.elementSize ||
        output.channels != loaded.channels)
        return false;
    const std::size_t bytes =
        static_cast<std::size_t>(output.bounds.width()) * output.elementSize * output.channels;
    for (int y = output.bounds.top; y < output.bounds.bottom; ++y)
        if (std::memcmp(output.pixelAddress(output.bounds.left, y),
                        loaded.pixelAddress(loaded.bounds.left, y), bytes) != 0)
            return false;
    return true;
}

// The line a failed read adds to errors, for the exception in flight; none for a cancelled one.
QString loadFailureText(const QString& name) {
    try {
        throw;
    } catch (const ImageFileError& e) {
        if (e.kind() == ImageFileError::kCancelled)
            return QString();
        return tr("Unable to load '%1': %2\n")
            .arg(name, 0, QLatin1Char(' '))
            .arg(e.message(), 0, QLatin1Char(' '));
    } catch (const std::bad_alloc&) {
        return tr("Unable to load '%1': Ran out of memory.\n").arg(name, 0, QLatin1Char(' '));
    } catch (...) {
        return tr("Unable to load '%1'. Please verify that it is a valid TIFF image.\n")
            .arg(name, 0, QLatin1Char(' '));
    }
}

// The line a failed save adds to errors, for the exception in flight.
QString saveFailure(const QString& name) {
    try {
        throw;
    } catch (const ImageFileError& e) {
        return tr("Unable to save '%1': %2\n")
            .arg(name, 0, QLatin1Char(' '))
            .arg(e.message(), 0, QLatin1Char(' '));
    } catch (const std::bad_alloc&) {
        return tr("Unable to save '%1': Ran out of memory.\n").arg(name, 0, QLatin1Char(' '));
    } catch (...) {
        return tr("Unable to save '%1'. Please verify that it is a valid TIFF image.")
            .arg(name, 0, QLatin1Char(' '));
    }
}

// Whether a third picture of this size may be held beside the two a render needs: only then is
// a file read or written beside the render, so that a batch of huge pictures runs in turn.
bool roomBeside(const VTImageBuffer* picture) {
    if (!picture)
        return false;
    const std::uint64_t bytes =
        std::uint64_t(std::max(picture->rowBytes, 0)) * std::uint64_t(std::max(picture->bounds.height(), 0));
    return 3 * bytes <= totalPhysicalMemory() / 2;
}

// Rows of a band of a streamed file: what its render keeps of each picture at once.
constexpr int kStreamBandRows = 256;

} // namespace

// A read on the worker of the file after the current one.
struct RenderAndSaveToDiskDelegate::ReadAhead {
    int index = 0;
    QString name;
    std::shared_ptr<IImageIO> io;
    std::exception_ptr error;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_future<void> done;
};

// A write on the worker, told to fileSaved when it is over.
struct RenderAndSaveToDiskDelegate::PendingSave {
    SavedFile file;
    QString path;                         // where it goes
    std::shared_ptr<StreamedFile> stream; // the streamed file that writes it, if any
    QElapsedTimer clock;                  // started at the file's beginImage
    std::exception_ptr error;
    std::shared_future<void> done;
};

RenderAndSaveToDiskDelegate::RenderAndSaveToDiskDelegate(ProgressAbortDelegate* wrapped,
                                                         const QString& outputFolder,
                                                         const QString& nameSuffix,
                                                         std::shared_ptr<IImageIO> imageIO,
                                                         IHostAdapter* host)
    : m_wrapped(wrapped), m_outputFolder(outputFolder), m_nameSuffix(nameSuffix),
      m_imageIO(std::move(imageIO)), m_host(host) {}

RenderAndSaveToDiskDelegate::~RenderAndSaveToDiskDelegate() {
    // The worker's jobs hold only what they were given, but they must not outlive the readers.
    m_nextStream.reset();
    m_stream.reset();
    dropReadAhead();
    if (m_lastJob.valid())
        m_lastJob.wait();
}

bool RenderAndSaveToDiskDelegate::isAborted() {
    const bool aborted = m_wrapped ? m_wrapped->isAborted() : false;
    // A cancelled run needs no next file: stop its read within a few rows.
    if (aborted && m_ahead)
        m_ahead->stop->store(true);
    if (aborted && m_nextStream)
        m_nextStream->stopRead();
    return aborted;
}

void RenderAndSaveToDiskDelegate::setProgress(double fraction) {
    if (m_wrapped)
        m_wrapped->setProgress(fraction);
    // A file written while this one renders is told of as soon as it is done.
    tellOfSave(false);
}

void RenderAndSaveToDiskDelegate::setOverallProgress(double fraction) {
    if (m_wrapped)
        m_wrapped->setOverallProgress(fraction);
}

bool RenderAndSaveToDiskDelegate::beginRendering(const QStringList& names) {
    m_imageCount = static_cast<int>(names.size());
    m_doneCount = 0;
    m_names = names;
    if (m_overlap && m_imageIO && !m_writer) {
        m_spare = m_imageIO->another();
        m_writer = m_spare ? m_imageIO->another() : nullptr;
    }
    m_streaming = overlaps() && m_imageIO->flowsRows();
    return true;
}

void RenderAndSaveToDiskDelegate::reportOverallProgress() {
    setOverallProgress(m_imageCount > 0 ? static_cast<double>(m_doneCount) / m_imageCount : 0.0);
}

void RenderAndSaveToDiskDelegate::beginImage(int index, const QString& name, const ParameterMap& parameters) {
    m_currentIndex = index;
    m_currentName = name;
    m_leftAsItWas = false;
    m_parameters = parameters;
    m_fileClock.start();
    reportOverallProgress();
}

double RenderAndSaveToDiskDelegate::secondsSinceBeginImage() const {
    return m_fileClock.isValid() ? m_fileClock.elapsed() / 1000.0 : 0.0;
}

void RenderAndSaveToDiskDelegate::queue(std::function<void()> job) {
    std::shared_future<void> before = m_lastJob;
    m_lastJob = std::async(std::launch::async, [before, job = std::move(job)]() mutable {
                    if (before.valid())
                        before.wait();
                    // The wait joined its thread; nothing of it need stay with this job.
                    before = {};
                    job();
                    job = nullptr; // and what it held goes now, not with the last job
                }).share();
}

// Cancel must reach a read the main thread waits for.
void RenderAndSaveToDiskDelegate::waitAskingAbort(const std::shared_future<void>& done) {
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        isAborted();
}

void RenderAndSaveToDiskDelegate::readAheadAfter(int index) {
    dropReadAhead();
    if (!overlaps() || index + 1 >= m_names.size() || !m_spare)
        return;
    // A file named twice in a row is read again only once this render of it has been written.
    const QString next = QFileInfo(m_names.at(index + 1)).canonicalFilePath();
    if (next.isEmpty() || next == QFileInfo(outputFileName(m_names.at(index))).canonicalFilePath())
        return;
    m_ahead = std::make_unique<ReadAhead>();
    ReadAhead* ahead = m_ahead.get();
    ahead->index = index + 1;
    ahead->name = m_names.at(index + 1);
    ahead->io = std::move(m_spare);
    ahead->io->setStopRequest([stop = ahead->stop] { return stop->load(); });
    queue([ahead] {
        try {
            ahead->io->readImage(ahead->name);
        } catch (...) {
            ahead->error = std::current_exception();
        }
    });
    ahead->done = m_lastJob;
}

void RenderAndSaveToDiskDelegate::dropReadAhead() {
    if (!m_ahead)
        return;
    m_ahead->stop->store(true);
    m_ahead->done.wait();
    m_ahead->io->releaseImage();
    m_spare = std::move(m_ahead->io);
    m_ahead.reset();
}

// The current file into m_imageIO: from the read ahead when it is of this file, else here.
void RenderAndSaveToDiskDelegate::readCurrentFile() {
    std::exception_ptr error;
    if (m_ahead && m_ahead->index == m_currentIndex && m_ahead->name == m_currentName) {
        waitAskingAbort(m_ahead->done);
        error = m_ahead->error;
        if (!error && m_ahead->stop->load())
            error = std::make_exception_ptr(ImageFileError(tr("cancelled"), ImageFileError::kCancelled));
        m_imageIO->releaseImage();
        std::swap(m_imageIO, m_ahead->io);
        m_spare = std::move(m_ahead->io);
        m_ahead.reset();
    } else {
        dropReadAhead();
        // The file may be the one the worker is writing: a read here comes after that write.
        if (m_lastJob.valid())
            m_lastJob.wait();
        m_imageIO->setStopRequest([this] { return isAborted(); });
        try {
            m_imageIO->readImage(m_currentName);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (overlaps() && !error && roomBeside(m_imageIO->currentImage().get()) && !isAborted())
        readAheadAfter(m_currentIndex);
    if (error)
        std::rethrow_exception(error);
}

RenderDelegate::BufferPtr RenderAndSaveToDiskDelegate::loadImage(QString& errors, PixelFormat& layout,
                                                                 Rect& imageBounds, Rect& wholeImageBounds,
                                                                 Rect& maskRect) {
    layout = PixelFormat{PixelFormat::kModeAny, 0, false, 1, 1, 0};
    imageBounds = wholeImageBounds = maskRect = Rect();
    m_loadFailure.clear();
    try {
        if (!m_imageIO)
            throw std::runtime_error("no image reader");
        BufferPtr image;
        if (m_streaming) {
            image = loadStreamed();
        } else {
            readCurrentFile();
            image = m_imageIO->currentImage();
        }
        if (!image)
            throw std::runtime_error("no image");
        layout = m_host ? m_host->pixelFormat(image) : layoutOf(*image);
        imageBounds = wholeImageBounds = maskRect = image->bounds;
        return image;
    } catch (...) {
        // The file before this one is told of first.
        finishPendingSave(errors);
        m_loadFailure = loadFailureText(m_currentName);
        errors += m_loadFailure;
    }
    layout = PixelFormat{PixelFormat::kModeAny, 0, false, 1, 1, 0};
    imageBounds = wholeImageBounds = maskRect = Rect();
    return nullptr;
}

RenderDelegate::BufferPtr RenderAndSaveToDiskDelegate::loadStreamed() {
    m_stream.reset();
    std::shared_ptr<StreamedFile> stream;
    if (m_nextStream && m_nextStreamIndex == m_currentIndex && m_nextStream->path() == m_currentName) {
        stream = std::move(m_nextStream);
    } else {
        m_nextStream.reset();
        // The file may be the one a save under way puts in place: it is read after that save.
        if (m_pending)
            m_pending->done.wait();
        stream = std::make_shared<StreamedFile>(m_imageIO->another(), m_currentName, kStreamBandRows);
        stream->startRead();
    }
    m_nextStream.reset();
    m_nextStreamIndex = -1;
    stream->setAbortTest([this] { return isAborted(); });
    BufferPtr picture = stream->waitForPicture([this] { return isAborted(); });
    m_outputPath = outputFileName(m_currentName);
    stream->setWrite(m_outputPath, m_parameters, jpegQuality(), m_fileClock);
    m_stream = std::move(stream);
    if (!isAborted())
        streamNextAfter(m_currentIndex);
    return picture;
}

void RenderAndSaveToDiskDelegate::streamNextAfter(int index) {
    if (index + 1 >= m_names.size())
        return;
    // A file named again is read only once the render before has been written.
    const QString next = QFileInfo(m_names.at(index + 1)).canonicalFilePath();
    if (next.isEmpty() || next == QFileInfo(outputFileName(m_names.at(index))).canonicalFilePath() ||
        (m_pending && next == QFileInfo(m_pending->path).canonicalFilePath()))
        return;
    try {
        m_nextStream =
            std::make_shared<StreamedFile>(m_imageIO->another(), m_names.at(index + 1), kStreamBandRows);
        m_nextStreamIndex = index + 1;
        m_nextStream->startRead();
    } catch (...) {
        // Without a read ahead the next file is read when its turn comes.
        m_nextStream.reset();
        m_nextStreamIndex = -1;
    }
}

RowStreaming* RenderAndSaveToDiskDelegate::rowStreaming() {
    return m_streaming ? m_stream.get() : nullptr;
}

bool RenderAndSaveToDiskDelegate::awaitWholeImage() {
    return !m_streaming || !m_stream || m_stream->waitForAllRows([this] { return isAborted(); });
}

float RenderAndSaveToDiskDelegate::jpegQuality() const {
    const int level =
        std::clamp(QSettings().value(QStringLiteral("JPEG Compression Level"), 80).toInt(), 0, 100);
    return static_cast<float>(level) * 0.01f;
}

void RenderAndSaveToDiskDelegate::saveStreamed(const BufferPtr& output, VTResult result, QString& errors) {
    const int before = errors.size();
    const std::shared_ptr<StreamedFile> stream = std::move(m_stream);
    const auto tell = [&] {
        fileSaved({m_currentIndex, m_currentName, m_parameters, result, m_leftAsItWas, errors.mid(before),
                   secondsSinceBeginImage()});
    };
    m_outputPath = outputFileName(m_currentName);
    const bool overItself =
        QFileInfo(m_outputPath).absoluteFilePath() == QFileInfo(m_currentName).absoluteFilePath();
    if (result != kResultDone || !stream || !output || (overItself && stream->unchanged())) {
        // Nothing goes to disk: the write under way drops its temporary file before the line.
        if (stream) {
            stream->finishRender(false);
            stream->written().wait();
        }
        const std::exception_ptr readError = stream ? stream->readError() : nullptr;
        if (result == kResultDone && stream && output) {
            m_leftAsItWas = true;
        } else if (result == kResultDone) {
            errors += tr("Unable to save '%1'. Please verify that it is a valid TIFF image.")
                          .arg(m_currentName, 0, QLatin1Char(' '));
        } else if (result != kResultAborted && readError && !ImageFileError::isCancelledRead(readError)) {
            // The rows stopped coming: the file is at fault, as when a whole read fails.
            try {
                std::rethrow_exception(readError);
            } catch (...) {
                m_loadFailure = loadFailureText(m_currentName);
                errors += m_loadFailure;
            }
        } else if (result == kResultOutOfMemory) {
            errors +=
                tr("Unable to render '%1': Ran out of memory.\n").arg(m_currentName, 0, QLatin1Char(' '));
        } else if (result != kResultAborted) {
            errors += tr("Unable to render '%1'.\n").arg(m_currentName, 0, QLatin1Char(' '));
        }
        tell();
        return;
    }
    stream->finishRender(true);
    m_pending = std::make_unique<PendingSave>();
    m_pending->file = {m_currentIndex, m_currentName, m_parameters, kResultDone, false, QString(), 0.0};
    m_pending->path = m_outputPath;
    m_pending->clock = m_fileClock;
    m_pending->stream = stream;
    m_pending->done = stream->written();
}

void RenderAndSaveToDiskDelegate::saveImage(const BufferPtr& output, VTResult result, QString& errors) {
    // The file before this one is told of first.
    finishPendingSave(errors);
    if (m_streaming) {
        ++m_doneCount;
        reportOverallProgress();
        saveStreamed(output, result, errors);
        return;
    }
    const int before = errors.size();
    ++m_doneCount;
    reportOverallProgress();
    const auto tell = [&] {
        fileSaved({m_currentIndex, m_currentName, m_parameters, result, m_leftAsItWas, errors.mid(before),
                   secondsSinceBeginImage()});
    };
    if (result != kResultDone) {
        // A failed render is reported like a failed save; a cancelled one is not.
        if (result == kResultOutOfMemory)
            errors +=
                tr("Unable to render '%1': Ran out of memory.\n").arg(m_currentName, 0, QLatin1Char(' '));
        else if (result != kResultAborted)
            errors += tr("Unable to render '%1'.\n").arg(m_currentName, 0, QLatin1Char(' '));
        tell();
        return;
    }
    m_outputPath = outputFileName(m_currentName);
    // A render that changed no pixel leaves its file as it was: writing it again would only cost a
    // JPEG another generation of loss, and the file its date.
    const BufferPtr loaded = m_imageIO ? m_imageIO->currentImage() : nullptr;
    if (output && loaded &&
        QFileInfo(m_outputPath).absoluteFilePath() == QFileInfo(m_currentName).absoluteFilePath() &&
        sameAsLoaded(*output, *loaded)) {
        m_leftAsItWas = true;
        tell();
        return;
    }
    const float quality = jpegQuality();
    if (overlaps() && roomBeside(output.get())) {
        // The picture read is no longer needed: its memory goes before the next read.
        if (loaded)
            m_imageIO->releaseImage();
        writeOnWorker(output, quality);
        return;
    }
    try {
        if (!m_imageIO || !output)
            throw std::runtime_error("nothing to write");
        m_imageIO->writeImage(m_currentName, m_outputPath, m_parameters, output, quality);
    } catch (...) {
        errors += saveFailure(m_currentName);
    }
    tell();
}

void RenderAndSaveToDiskDelegate::writeOnWorker(const BufferPtr& output, float quality) {
    m_pending = std::make_unique<PendingSave>();
    PendingSave* pending = m_pending.get();
    pending->file = {m_currentIndex, m_currentName, m_parameters, kResultDone, false, QString(), 0.0};
    pending->clock = m_fileClock;
    queue([pending, writer = m_writer, path = m_outputPath, picture = output, quality]() mutable {
        try {
            writer->writeImage(pending->file.name, path, pending->file.parameters, picture, quality);
        } catch (...) {
            pending->error = std::current_exception();
        }
        pending->file.seconds = pending->clock.elapsed() / 1000.0;
        picture.reset(); // before the read queued after this write
    });
    pending->done = m_lastJob;
}

void RenderAndSaveToDiskDelegate::tellOfSave(bool wait) {
    if (!m_pending)
        return;
    // A save under way always completes, cancelled run or not: no file is left half written.
    if (wait)
        m_pending->done.wait();
    else if (m_pending->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::unique_ptr<PendingSave> pending = std::move(m_pending);
    if (pending->stream) {
        pending->error = pending->stream->writeError();
        pending->file.seconds = pending->stream->writeSeconds();
        pending->stream.reset();
    }
    if (pending->error) {
        try {
            std::rethrow_exception(pending->error);
        } catch (...) {
            pending->file.failure = saveFailure(pending->file.name);
        }
        m_toldFailures += pending->file.failure;
    }
    fileSaved(pending->file);
}

void RenderAndSaveToDiskDelegate::finishPendingSave(QString& errors) {
    tellOfSave(true);
    errors += m_toldFailures;
    m_toldFailures.clear();
}

void RenderAndSaveToDiskDelegate::finishSaves(QString& errors) {
    finishPendingSave(errors);
    m_nextStream.reset();
    m_stream.reset();
    dropReadAhead();
}

void RenderAndSaveToDiskDelegate::endRendering(const QString& errors) {
    if (errors.isEmpty())
        return;
    showErrorReport(errors);
}

void RenderAndSaveToDiskDelegate::showErrorReport(const QString& errors) {
    showRenderErrorReport(errors);
}

QString RenderAndSaveToDiskDelegate::outputFileName(const QString& inputPath) {
    const QFileInfo input(inputPath);
    const QString folder = m_outputFolder.isEmpty() ? input.absolutePath() : m_outputFolder;
    const QString suffix = input.completeSuffix();
    QString name = folder + QLatin1Char('/') + input.baseName() + m_nameSuffix;
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

} // namespace lustrane
