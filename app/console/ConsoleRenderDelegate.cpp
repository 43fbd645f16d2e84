#include "app/console/ConsoleRenderDelegate.h"

#include "image/SampleTraits.h"
#include "render/IHostAdapter.h"

#include <utility>

namespace lustrane {

namespace {
// The first line of a failure text, without its line break.
QString reasonOf(const QString& added) {
    const QString trimmed = added.trimmed();
    const int end = trimmed.indexOf('\n');
    return end < 0 ? trimmed : trimmed.left(end);
}
// Whether the picture has a shape of its own: a pixel that is not fully opaque.
bool hasTransparency(const VTImageBuffer& image, const PixelFormat& layout) {
    if (!layout.hasAlpha || image.channels < 2 || (image.elementSize != 1 && image.elementSize != 2))
        return false;
    const int alpha = layout.alphaLast ? image.channels - 1 : 0;
    for (int y = image.bounds.top; y < image.bounds.bottom; ++y)
        for (int x = image.bounds.left; x < image.bounds.right; ++x) {
            const uchar* p = image.pixelAddress(x, y);
            if (image.elementSize == 1
                    ? p[alpha] < 255
                    : reinterpret_cast<const ushort*>(p)[alpha] < SampleTraits<ushort>::full)
                return true;
        }
    return false;
}

} // namespace

ConsoleRenderDelegate::ConsoleRenderDelegate(IHostAdapter* host, TerminalProgress* terminal,
                                             EffectName effectName, std::shared_ptr<IImageIO> imageIO,
                                             DrawsAroundShape drawsAroundShape)
    : RenderAndSaveToDiskDelegate(terminal, QString(), QString(), std::move(imageIO), host),
      m_terminal(terminal), m_effectName(std::move(effectName)),
      m_drawsAroundShape(std::move(drawsAroundShape)) {}

void ConsoleRenderDelegate::beginImage(int index, const QString& name, const ParameterMap& parameters) {
    RenderAndSaveToDiskDelegate::beginImage(index, name, parameters);
    m_effect = m_effectName ? m_effectName(parameters) : QString();
    m_aroundShape = m_drawsAroundShape && m_drawsAroundShape(parameters);
    m_fileHasShape = false;
    m_clock.start();
    if (m_terminal)
        m_terminal->beginFile(index, m_imageCount, name);
}

RenderDelegate::BufferPtr ConsoleRenderDelegate::loadImage(QString& errors, PixelFormat& layout,
                                                           Rect& imageBounds, Rect& wholeImageBounds,
                                                           Rect& maskRect) {
    const int before = errors.size();
    BufferPtr image =
        RenderAndSaveToDiskDelegate::loadImage(errors, layout, imageBounds, wholeImageBounds, maskRect);
    if (!image && isAborted()) {
        ++m_cancelled; // stopped while it was read
        finishFile(QStringLiteral("cancelled, left as it was"));
    } else if (!image) {
        ++m_failed;
        finishFile(QStringLiteral("failed: ") + reasonOf(errors.mid(before)));
    } else if (m_aroundShape) {
        // Only a host that takes a layer's transparency for its shape gives a file one.
        m_fileHasShape = m_host && m_host->hasTransparencyMask() && hasTransparency(*image, layout);
    }
    return image;
}

void ConsoleRenderDelegate::saveImage(const BufferPtr& output, VTResult result, QString& errors) {
    const int before = errors.size();
    RenderAndSaveToDiskDelegate::saveImage(output, result, errors);
    if (result == kResultAborted) {
        ++m_cancelled;
        finishFile(QStringLiteral("cancelled, left as it was"));
    } else if (result == kResultDone && errors.size() == before && leftAsItWas()) {
        ++m_unchanged;
        if (m_aroundShape && !m_fileHasShape)
            finishFile(QStringLiteral("%1 draws around a selection; this file has none, left as it is")
                           .arg(m_effect.isEmpty() ? QStringLiteral("The effect") : m_effect));
        else
            finishFile(QStringLiteral("the render changed no pixel, left as it is"));
    } else if (result == kResultDone && errors.size() == before) {
        ++m_rendered;
        finishFile(QStringLiteral("rendered"));
    } else {
        ++m_failed;
        const QString reason = reasonOf(errors.mid(before));
        finishFile(QStringLiteral("failed: ") +
                   (reason.isEmpty() ? QStringLiteral("the render failed") : reason));
    }
}

void ConsoleRenderDelegate::endRendering(const QString&) {
    // Every failure was told on its file's line; the count closes the run.
    QString summary = QStringLiteral("%1 %2: %3 rendered, %4 failed")
                          .arg(m_imageCount)
                          .arg(m_imageCount == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                          .arg(m_rendered)
                          .arg(m_failed);
    if (m_unchanged > 0)
        summary += QStringLiteral(", %1 left as %2")
                       .arg(m_unchanged)
                       .arg(m_unchanged == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
    if (m_cancelled > 0)
        summary += QStringLiteral(", %1 cancelled").arg(m_cancelled);
    const int notReached = m_imageCount - m_rendered - m_failed - m_cancelled - m_unchanged;
    if (notReached > 0)
        summary += QStringLiteral(", %1 not started").arg(notReached);
    if (m_terminal)
        m_terminal->printLine(summary);
}

void ConsoleRenderDelegate::finishFile(const QString& outcome) {
    const double seconds = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0.0;
    QString line = m_currentName + QStringLiteral(": ");
    if (!m_effect.isEmpty())
        line += m_effect + QStringLiteral(", ");
    line += QString::number(seconds, 'f', 2) + QStringLiteral(" s, ") + outcome;
    if (m_terminal)
        m_terminal->printLine(line);
}

} // namespace lustrane
