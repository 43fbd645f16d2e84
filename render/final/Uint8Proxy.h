#pragma once

#include "image/ProgressUpdateSink.h"
#include "render/FinalRenderingAbort.h"
#include "render/FinalRenderingProgress.h"
#include "render/RenderStageTask.h"

#include <QObject>

#include <memory>

namespace lustrane {

class RenderRequest;

// Relays a 8-bit final-render stage's progress and the delegate's abort
// on every tick of the render's progress timer.
class Uint8Proxy : public QObject {
    Q_OBJECT
public:
    Uint8Proxy(FinalRenderingAbort* abort, const RenderRequest* request,
               const RenderStageTaskList<uchar>* tasks, std::shared_ptr<ProgressUpdateSink> range,
               FinalRenderingProgress* progress, QObject* parent);

public slots:
    void update();

private:
    FinalRenderingAbort* m_abort;
    const RenderRequest* m_request;
    const RenderStageTaskList<uchar>* m_tasks;
    std::shared_ptr<ProgressUpdateSink> m_range;
    FinalRenderingProgress* m_progress;
};

} // namespace lustrane
