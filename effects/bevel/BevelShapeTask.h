#pragma once

#include "render/RenderStageTask.h"

namespace lustrane {

// Makes the render's BevelShape once, before the first tile's bevel tasks,
// and hands it to the pipeline for every task of the render.
template <class T> class BevelShapeTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

extern template class BevelShapeTask<uchar>;
extern template class BevelShapeTask<ushort>;

} // namespace lustrane
