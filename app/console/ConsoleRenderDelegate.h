#pragma once

#include "app/console/TerminalProgress.h"
#include "render/delegates/RenderAndSaveToDiskDelegate.h"

#include <QElapsedTimer>

#include <functional>

namespace lustrane {

// The render-to-disk delegate of a run without a window: a line on standard
// error for every file as it finishes (name, effect, time, and "rendered" or
// why not), a closing count, and the terminal's progress and Cancel. A file
// whose render changed no pixel is left as it was and counted apart.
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
    void saveImage(const BufferPtr& output, VTResult result, QString& errors) override;
    void endRendering(const QString& errors) override;

    int renderedCount() const { return m_rendered; }
    int failedCount() const { return m_failed; }
    int cancelledCount() const { return m_cancelled; }
    int unchangedCount() const { return m_unchanged; }

private:
    void finishFile(const QString& outcome);

    TerminalProgress* m_terminal;
    EffectName m_effectName;
    DrawsAroundShape m_drawsAroundShape;
    QString m_effect;
    bool m_aroundShape = false;
    bool m_fileHasShape = false;
    QElapsedTimer m_clock;
    int m_rendered = 0;
    int m_failed = 0;
    int m_cancelled = 0;
    int m_unchanged = 0;
};

} // namespace lustrane
