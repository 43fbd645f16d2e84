/*
 * Reports a disk render on the terminal, with a line for a finished file and a summary at the end.
 * beginImage() starts the clock and asks for the effect name; the file then ends in loadImage() if
 * no image came, or else in saveImage(), and finishFile() prints its line. Both let the base class
 * do the work first, then judge its result and the error text it added. They count the outcome in
 * one of three counters, from which endRendering() derives the files that were not reached.
 */
#include "app/ConsoleRenderDelegate.h"

#include <utility>

namespace lustrane {

namespace {
// The first line of a failure text, without its line break.
QString reasonOf(const QString& added) {
    // Trimmed first, so that a leading line break does not give an empty reason: a blank line, "No
    // space" and "Details" give "No space".
    const QString trimmed = added.trimmed();
    const int end = trimmed.indexOf('\n');
    return end < 0 ? trimmed : trimmed.left(end);
}
} // namespace

ConsoleRenderDelegate::ConsoleRenderDelegate(IHostAdapter* host, TerminalProgress* terminal,
                                             EffectName effectName, std::shared_ptr<IImageIO> imageIO)
    : RenderAndSaveToDiskDelegate(terminal, QString(), QString(), std::move(imageIO), host),
      m_terminal(terminal), m_effectName(std::move(effectName)) {}

void ConsoleRenderDelegate::beginImage(int index, const QString& name, const ParameterMap& parameters) {
    RenderAndSaveToDiskDelegate::beginImage(index, name, parameters);
    // Without a callback the name stays empty, and finishFile() leaves the effect out of the line.
    m_effect = m_effectName ? m_effectName(parameters) : QString();
    m_clock.start();
    if (m_terminal)
        m_terminal->beginFile(index, m_imageCount, name);
}

RenderDelegate::BufferPtr ConsoleRenderDelegate::loadImage(QString& errors, PixelFormat& layout,
                                                           Rect& imageBounds, Rect& wholeImageBounds,
                                                           Rect& maskRect) {
    // errors may already hold text from before this call; only what is added after this point is
    // given as the reason.
    const int before = errors.size();
    BufferPtr image =
        RenderAndSaveToDiskDelegate::loadImage(errors, layout, imageBounds, wholeImageBounds, maskRect);
    // A stopped load also returns no image, so the abort is tested first; otherwise a cancelled
    // file would count as failed.
    if (!image && isAborted()) {
        ++m_cancelled; // stopped while it was read
        finishFile(QStringLiteral("cancelled, left as it was"));
    } else if (!image) {
        ++m_failed;
        finishFile(QStringLiteral("failed: ") + reasonOf(errors.mid(before)));
    }
    return image;
}

void ConsoleRenderDelegate::saveImage(const BufferPtr& output, VTResult result, QString& errors) {
    const int before = errors.size();
    RenderAndSaveToDiskDelegate::saveImage(output, result, errors);
    if (result == kResultAborted) {
        ++m_cancelled;
        finishFile(QStringLiteral("cancelled, left as it was"));
    } else if (result == kResultDone && errors.size() == before) {
        // A render that finished but whose saving added error text does not count as rendered; it
        // goes to the failed branch with that text.
        ++m_rendered;
        finishFile(QStringLiteral("rendered"));
    } else {
        ++m_failed;
        // Empty when the render failed without adding any text, hence the general wording below.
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
    if (m_cancelled > 0)
        summary += QStringLiteral(", %1 cancelled").arg(m_cancelled);
    // With 10 files, 6 rendered, 1 failed and 1 cancelled, 2 were not started.
    const int notReached = m_imageCount - m_rendered - m_failed - m_cancelled;
    if (notReached > 0)
        summary += QStringLiteral(", %1 not started").arg(notReached);
    if (m_terminal)
        m_terminal->printLine(summary);
}

void ConsoleRenderDelegate::finishFile(const QString& outcome) {
    // Zero when beginImage() has not started the clock; 1234 ms prints as "1.23 s".
    const double seconds = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0.0;
    QString line = m_currentName + QStringLiteral(": ");
    if (!m_effect.isEmpty())
        line += m_effect + QStringLiteral(", ");
    line += QString::number(seconds, 'f', 2) + QStringLiteral(" s, ") + outcome;
    if (m_terminal)
        m_terminal->printLine(line);
}

} // namespace lustrane
