#pragma once

#include "render/RenderStageTask.h"

namespace lustrane {

// Reads the render's settings and makes its BevelShape once, before the
// first tile's bevel tasks, and leaves both in the render's slots.
template <class T> class BevelShapeTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

extern template class BevelShapeTask<uchar>;
extern template class BevelShapeTask<ushort>;

} // namespace lustrane
