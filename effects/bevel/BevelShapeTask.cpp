#include "effects/bevel/BevelShapeTask.h"

#include "effects/bevel/BevelRenderPipeline.h"

namespace lustrane {

template <class T> void BevelShapeTask<T>::run() {
    auto* pipeline = this->stage ? dynamic_cast<BevelRenderPipeline<T>*>(this->stage->pipeline) : nullptr;
    if (!pipeline || !this->context)
        return;
    const std::shared_ptr<const BevelShape<T>> made = pipeline->shape();
    if (made && made->fits(*this->context, bevelShapeLimit(*this->context)))
        return;
    pipeline->publishShape(makeBevelShape(*this->context, true));
}

template class BevelShapeTask<uchar>;
template class BevelShapeTask<ushort>;

} // namespace lustrane
