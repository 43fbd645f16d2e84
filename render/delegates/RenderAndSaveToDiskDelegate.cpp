#include "render/delegates/RenderAndSaveToDiskDelegate.h"

#include "render/IHostAdapter.h"
#include "render/ImageFileError.h"
#include "render/delegates/RenderErrorReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstring>
#include <new>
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

} // namespace

RenderAndSaveToDiskDelegate::RenderAndSaveToDiskDelegate(ProgressAbortDelegate* wrapped,
                                                         const QString& outputFolder,
                                                         const QString& nameSuffix,
                                                         std::shared_ptr<IImageIO> imageIO,
                                                         IHostAdapter* host)
    : m_wrapped(wrapped), m_outputFolder(outputFolder), m_nameSuffix(nameSuffix),
      m_imageIO(std::move(imageIO)), m_host(host) {}

bool RenderAndSaveToDiskDelegate::isAborted() {
    return m_wrapped ? m_wrapped->isAborted() : false;
}

void RenderAndSaveToDiskDelegate::setProgress(double fraction) {
    if (m_wrapped)
        m_wrapped->setProgress(fraction);
}

void RenderAndSaveToDiskDelegate::setOverallProgress(double fraction) {
    if (m_wrapped)
        m_wrapped->setOverallProgress(fraction);
}

bool RenderAndSaveToDiskDelegate::beginRendering(const QStringList& names) {
    m_imageCount = static_cast<int>(names.size());
    m_doneCount = 0;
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
    reportOverallProgress();
}

RenderDelegate::BufferPtr RenderAndSaveToDiskDelegate::loadImage(QString& errors, PixelFormat& layout,
                                                                 Rect& imageBounds, Rect& wholeImageBounds,
                                                                 Rect& maskRect) {
    layout = PixelFormat{PixelFormat::kModeAny, 0, false, 1, 1, 0};
    imageBounds = wholeImageBounds = maskRect = Rect();
    try {
        if (!m_imageIO)
            throw std::runtime_error("no image reader");
        m_imageIO->setStopRequest([this] { return isAborted(); });
        m_imageIO->readImage(m_currentName);
        BufferPtr image = m_imageIO->currentImage();
        if (!image)
            throw std::runtime_error("no image");
        layout = m_host ? m_host->pixelFormat(image) : layoutOf(*image);
        imageBounds = wholeImageBounds = maskRect = image->bounds;
        return image;
    } catch (const ImageFileError& e) {
        if (e.kind() != ImageFileError::kCancelled)
            errors += tr("Unable to load '%1': %2\n")
                          .arg(m_currentName, 0, QLatin1Char(' '))
                          .arg(e.message(), 0, QLatin1Char(' '));
    } catch (const std::bad_alloc&) {
        errors += tr("Unable to load '%1': Ran out of memory.\n").arg(m_currentName, 0, QLatin1Char(' '));
    } catch (...) {
        errors += tr("Unable to load '%1'. Please verify that it is a valid TIFF image.\n")
                      .arg(m_currentName, 0, QLatin1Char(' '));
    }
    layout = PixelFormat{PixelFormat::kModeAny, 0, false, 1, 1, 0};
    imageBounds = wholeImageBounds = maskRect = Rect();
    return nullptr;
}

void RenderAndSaveToDiskDelegate::saveImage(const BufferPtr& output, VTResult result, QString& errors) {
    ++m_doneCount;
    reportOverallProgress();
    if (result != kResultDone) {
        // A failed render is reported like a failed save; a cancelled one is not.
        if (result == kResultOutOfMemory)
            errors +=
                tr("Unable to render '%1': Ran out of memory.\n").arg(m_currentName, 0, QLatin1Char(' '));
        else if (result != kResultAborted)
            errors += tr("Unable to render '%1'.\n").arg(m_currentName, 0, QLatin1Char(' '));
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
        return;
    }
    const int level =
        std::clamp(QSettings().value(QStringLiteral("JPEG Compression Level"), 80).toInt(), 0, 100);
    const float quality = static_cast<float>(level) * 0.01f;
    try {
        if (!m_imageIO || !output)
            throw std::runtime_error("nothing to write");
        m_imageIO->writeImage(m_currentName, m_outputPath, m_parameters, output, quality);
    } catch (const ImageFileError& e) {
        errors += tr("Unable to save '%1': %2\n")
                      .arg(m_currentName, 0, QLatin1Char(' '))
                      .arg(e.message(), 0, QLatin1Char(' '));
    } catch (const std::bad_alloc&) {
        errors += tr("Unable to save '%1': Ran out of memory.\n").arg(m_currentName, 0, QLatin1Char(' '));
    } catch (...) {
        errors += tr("Unable to save '%1'. Please verify that it is a valid TIFF image.")
                      .arg(m_currentName, 0, QLatin1Char(' '));
    }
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
