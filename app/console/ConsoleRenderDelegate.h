#pragma once

#include "app/console/TerminalProgress.h"
#include "render/delegates/RenderAndSaveToDiskDelegate.h"

#include <functional>
#include <vector>

namespace lustrane {

// The render-to-disk delegate of a run without a window: a line on standard
// error for every file as it finishes (name, effect, time, and "rendered" or
// why not), a closing count, and the terminal's progress and Cancel. A file
// whose render changed no pixel is left as it was and counted apart. The next
// file is read and the last one written while a file renders; lines still
// come in batch order.
class ConsoleRenderDelegate : public RenderAndSaveToDiskDelegate {
public:
    using EffectName = std::function<QString(const ParameterMap&)>;
    // Whether the setting's effect draws around a selection or a layer's shape.
    using DrawsAroundShape = std::function<bool(const ParameterMap&)>;

    ConsoleRenderDelegate(IHostAdapter* host, TerminalProgress* terminal, EffectName effectName,
                          std::shared_ptr<IImageIO> imageIO = makeImageIO(),
                          DrawsAroundShape drawsAroundShape = nullptr);

    void beginImage(int index, const QString& name, const ParameterMap& parameters) override;
    BufferPtr loadImage(QString& errors, PixelFormat& layout, Rect& imageBounds, Rect& wholeImageBounds,
                        Rect& maskRect) override;
    void endRendering(const QString& errors) override;
    // Files given but not found before the run: counted as failed in the closing count.
    void countMissingFiles(int count) { m_missing = count; }

    int renderedCount() const { return m_rendered; }
    int failedCount() const { return m_failed; }
    int cancelledCount() const { return m_cancelled; }
    int unchangedCount() const { return m_unchanged; }

protected:
    void fileSaved(const SavedFile& file) override;

private:
    void finishFile(const QString& name, const QString& setting, double seconds, const QString& outcome);
    // The effect and, for a preset, its name: "Marble, White Carrara".
    QString settingLabel(const QString& effect, const ParameterMap& parameters) const;

    TerminalProgress* m_terminal;
    EffectName m_effectName;
    DrawsAroundShape m_drawsAroundShape;
    QString m_effect;
    QString m_setting;
    std::vector<int> m_filesWithShape; // indexes of files whose transparency gives a shape
    int m_rendered = 0;
    int m_failed = 0;
    int m_cancelled = 0;
    int m_unchanged = 0;
    int m_missing = 0;
};

} // namespace lustrane
