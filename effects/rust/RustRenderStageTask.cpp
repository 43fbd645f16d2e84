#include "effects/rust/RustRenderStageTask.h"

#include "effects/frame/PixelHelpers.h"
#include "effects/rust/RustLayers.h"

namespace lustrane {

template <class T> void RustSetupRenderStageTask<T>::run() {
    // Later tiles find the layers built.
    this->template renderSlot<RustLayers<T>>().build(*this->context, this->sink.get());
}

namespace {

// Puts layer's pixels over out's (which holds the picture) in rect.
template <class T> void layOver(Image<T>& out, const Image<T>& layer, const Rect& rect) {
    Pixel<T> top(layer.format);
    Pixel<T> bottom(out.format);
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            top.attach(const_cast<T*>(layer.pixelPtr(x, y)));
            bottom.attach(out.pixelPtr(x, y));
            compositeOver(bottom, top, bottom);
        }
    }
}

} // namespace

template <class T> void RustRenderStageTask<T>::run() {
    const RustLayers<T>* layers = this->template findRenderSlot<RustLayers<T>>();
    Image<T>& out = *this->outputView;
    if (!layers)
        return;
    // The picture is already in the output: the stage reads its input under the tile.
    const Image<T>* parts[] = {layers->streaks.get(), layers->rust.get()};
    int done = 0;
    for (const Image<T>* layer : parts) {
        this->checkAbort();
        if (layer)
            layOver(out, *layer, Rect::intersected(out.bounds(), layer->bounds()));
        this->reportProgress(++done / 2.0);
    }
}

template class RustSetupRenderStageTask<uchar>;
template class RustSetupRenderStageTask<ushort>;
template class RustRenderStageTask<uchar>;
template class RustRenderStageTask<ushort>;

} // namespace lustrane
