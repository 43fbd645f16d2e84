/*
 * Binds the 8-bit stage's tasks to the shared progress tick as a Qt slot, which a template class
 * could not offer.
 */
#include "render/final/Uint8Proxy.h"

#include "render/final/RenderRequest.h"
#include "render/final/StageProgressUpdate.h"

#include <utility>

namespace lustrane {

Uint8Proxy::Uint8Proxy(FinalRenderingAbort* abort, const RenderRequest* request,
                       const RenderStageTaskList<uchar>* tasks, std::shared_ptr<ProgressUpdateSink> range,
                       FinalRenderingProgress* progress, QObject* parent)
    : QObject(parent), m_abort(abort), m_request(request), m_tasks(tasks), m_range(std::move(range)),
      m_progress(progress) {}

// The abort flag must be non-null; a null request means no delegate is asked or told.
void Uint8Proxy::update() {
    updateStageProgress<uchar>(*m_abort, m_request ? m_request->delegate : nullptr, m_tasks, m_range.get(),
                               m_progress);
}

} // namespace lustrane
