#pragma once

#include "image/ProgressUpdateSink.h"
#include "render/FinalRenderingAbort.h"
#include "render/FinalRenderingProgress.h"
#include "render/RenderStageTask.h"

#include <QObject>

#include <memory>

namespace lustrane {

class RenderRequest;

// Relays a 16-bit final-render stage's progress and the delegate's abort
// on every tick of the render's progress timer.
class Uint16Proxy : public QObject {
    Q_OBJECT
public:
    Uint16Proxy(FinalRenderingAbort* abort, const RenderRequest* request,
                const RenderStageTaskList<ushort>* tasks, std::shared_ptr<ProgressUpdateSink> range,
                FinalRenderingProgress* progress, QObject* parent);

public slots:
    void update();

private:
    FinalRenderingAbort* m_abort;
    const RenderRequest* m_request;
    const RenderStageTaskList<ushort>* m_tasks;
    std::shared_ptr<ProgressUpdateSink> m_range;
    FinalRenderingProgress* m_progress;
};

} // namespace lustrane
