/*
 * Turns the events of a batch render into one finished line per file and a closing count.
 * beginImage() notes the setting of the file now starting; a file that cannot be loaded gets its
 * line from loadImage(), and one that got further gets it from fileSaved(). Both raise one of four
 * counters, from which endRendering() works out how many files were never started. A null terminal
 * silences the output, but the counters still run.
 */
#include "app/console/ConsoleRenderDelegate.h"

#include "filter/ParameterKeys.h"
#include "filter/ProductNames.h"
#include "image/SampleTraits.h"
#include "render/IHostAdapter.h"

#include <algorithm>
#include <utility>

namespace lustrane {

namespace {
// The first line of a failure text, without its line break.
QString reasonOf(const QString& added) {
    // Trimming comes first, so a text that starts with a line break still gives a reason: "\nNo
    // space\nDetails" becomes "No space".
    const QString trimmed = added.trimmed();
    const int end = trimmed.indexOf('\n');
    return end < 0 ? trimmed : trimmed.left(end);
}
// Whether the picture has a shape of its own: a pixel that is not fully opaque.
bool hasTransparency(const VTImageBuffer& image, const PixelFormat& layout) {
    // Samples that are neither 8 nor 16 bits wide are not examined, and such a picture counts as
    // opaque.
    if (!layout.hasAlpha || image.channels < 2 || (image.elementSize != 1 && image.elementSize != 2))
        return false;
    // Index of the alpha sample within a pixel: 3 for four channels with alpha last, 0 with alpha
    // first.
    const int alpha = layout.alphaLast ? image.channels - 1 : 0;
    // Ends at the first pixel that is not opaque, so only an opaque picture is scanned in full.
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
      m_drawsAroundShape(std::move(drawsAroundShape)) {
    // A default that the caller may still change after construction. With overlap on, the next
    // file can begin before the last one is reported, which is why fileSaved() relies on its
    // argument alone.
    setOverlapFiles(true);
}

void ConsoleRenderDelegate::beginImage(int index, const QString& name, const ParameterMap& parameters) {
    RenderAndSaveToDiskDelegate::beginImage(index, name, parameters);
    m_effect = m_effectName ? m_effectName(parameters) : QString();
    m_setting = settingLabel(m_effect, parameters);
    if (m_terminal)
        m_terminal->beginFile(index, m_imageCount, name);
}

// For an effect that draws around a shape, it also notes which files have transparency, so that
// fileSaved() can explain an unchanged picture. The order of the conditions matters:
// awaitWholeImage() has to succeed before hasTransparency() walks the pixels.
RenderDelegate::BufferPtr ConsoleRenderDelegate::loadImage(QString& errors, PixelFormat& layout,
                                                           Rect& imageBounds, Rect& wholeImageBounds,
                                                           Rect& maskRect) {
    BufferPtr image =
        RenderAndSaveToDiskDelegate::loadImage(errors, layout, imageBounds, wholeImageBounds, maskRect);
    if (!image) {
        // The file before this one has had its line: the base class tells of it first.
        const QString failure = loadFailure();
        // A null image comes from a failed read as well as from Cancel; only the abort state tells
        // them apart, and each has its own counter.
        const bool cancelled = isAborted();
        ++(cancelled ? m_cancelled : m_failed);
        finishFile(m_currentName, m_setting, secondsSinceBeginImage(),
                   cancelled ? QStringLiteral("cancelled, left as it was")
                             : QStringLiteral("failed: ") + reasonOf(failure));
    } else if (m_drawsAroundShape && m_drawsAroundShape(m_parameters)) {
        // Only a host that takes a layer's transparency for its shape gives a file one.
        if (m_host && m_host->hasTransparencyMask() && awaitWholeImage() && hasTransparency(*image, layout))
            m_filesWithShape.push_back(m_currentIndex);
    }
    return image;
}

// The label is built afresh from file.parameters, because m_setting may by now belong to a later
// file.
void ConsoleRenderDelegate::fileSaved(const SavedFile& file) {
    const QString effect = m_effectName ? m_effectName(file.parameters) : QString();
    const QString setting = settingLabel(effect, file.parameters);
    const auto line = [&](const QString& outcome) { finishFile(file.name, setting, file.seconds, outcome); };
    if (file.result == kResultAborted) {
        ++m_cancelled;
        line(QStringLiteral("cancelled, left as it was"));
    } else if (file.result == kResultDone && file.failure.isEmpty() && file.leftAsItWas) {
        ++m_unchanged;
        const bool aroundShape = m_drawsAroundShape && m_drawsAroundShape(file.parameters);
        // Looked up by the file's own index, as loadImage() may have gone on to other files since.
        const bool hasShape =
            std::find(m_filesWithShape.begin(), m_filesWithShape.end(), file.index) != m_filesWithShape.end();
        // An unchanged picture is expected when such an effect finds no shape, so the line says
        // why. With a shape present, only the bare result is told.
        if (aroundShape && !hasShape)
            line(QStringLiteral("%1 draws around a selection; this file has none, left as it is")
                     .arg(effect.isEmpty() ? QStringLiteral("The effect") : effect));
        else
            line(QStringLiteral("the render changed no pixel, left as it is"));
    } else if (file.result == kResultDone && file.failure.isEmpty()) {
        ++m_rendered;
        line(QStringLiteral("rendered"));
    } else {
        // Also reached when the result is done but a failure text came with it, so such a file is
        // not counted as rendered.
        ++m_failed;
        const QString reason = reasonOf(file.failure);
        line(QStringLiteral("failed: ") + (reason.isEmpty() ? QStringLiteral("the render failed") : reason));
    }
}

// With 5 files in the batch, 1 missing, 3 rendered and 1 failed, the line reads "6 files: 3
// rendered, 2 failed, 1 not started". The parts after the failures appear only when their count is
// above zero.
void ConsoleRenderDelegate::endRendering(const QString&) {
    // Every failure was told on its file's line, a missing file before the run;
    // the count closes the run.
    const int given = m_imageCount + m_missing;
    QString summary = QStringLiteral("%1 %2: %3 rendered, %4 failed")
                          .arg(given)
                          .arg(given == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                          .arg(m_rendered)
                          .arg(m_failed + m_missing);
    if (m_unchanged > 0)
        summary += QStringLiteral(", %1 left as %2")
                       .arg(m_unchanged)
                       .arg(m_unchanged == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
    if (m_cancelled > 0)
        summary += QStringLiteral(", %1 cancelled").arg(m_cancelled);
    // Missing files are left out here, because they were never part of m_imageCount.
    const int notReached = m_imageCount - m_rendered - m_failed - m_cancelled - m_unchanged;
    if (notReached > 0)
        summary += QStringLiteral(", %1 not started").arg(notReached);
    if (m_terminal)
        m_terminal->printLine(summary);
}

// With effect "Wood", the name "Soft" in a user's category "Mine" gives "Wood (Mine, Soft)", and
// without a category "Wood, Soft". An unnamed setting or the factory default gives the effect
// alone, which may be empty; finishFile() then leaves the label out.
QString ConsoleRenderDelegate::settingLabel(const QString& effect, const ParameterMap& parameters) const {
    const QString name = parameters.value(keys::SettingName).toString();
    if (name.isEmpty() || name == ProductNames::factoryDefaultName())
        return effect;
    const QString category = parameters.value(keys::SettingCategory).toString();
    // A factory preset's category is its effect; a user's own category says nothing of the effect.
    if (category.isEmpty() || category.compare(effect, Qt::CaseInsensitive) == 0)
        return effect.isEmpty() ? name : effect + QStringLiteral(", ") + name;
    const QString preset = category + QStringLiteral(", ") + name;
    return effect.isEmpty() ? preset : effect + QStringLiteral(" (") + preset + QStringLiteral(")");
}

// Builds, for example, "a.jpg: Wood, 1.25 s, rendered".
void ConsoleRenderDelegate::finishFile(const QString& name, const QString& setting, double seconds,
                                       const QString& outcome) {
    QString line = name + QStringLiteral(": ");
    if (!setting.isEmpty())
        line += setting + QStringLiteral(", ");
    line += QString::number(seconds, 'f', 2) + QStringLiteral(" s, ") + outcome;
    if (m_terminal)
        m_terminal->printLine(line);
}

} // namespace lustrane
