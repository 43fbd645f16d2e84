#pragma once

#include "effects/swirl/SwirlSettings.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/geometry/Vector2.h"
#include "renderkit/smoothing/SmearAlongField.h"

#include <functional>
#include <memory>

namespace lustrane {

using FlowField = SingleChannelImage<Vector2<float>>;

// Called on the calling thread between a builder's passes with the share done so far (0 … 1).
// The passes run in strips on the pool and check for an abort at every row.
using RowProgress = std::function<void(double)>;

// What the set-up stage makes once per render for the render stage's tasks: the flow field and the
// streak image over the output area (premultiplied when it has alpha), and both with the selection
// side by side for the smear's walks.
template <class T> struct SwirlSetupData {
    std::shared_ptr<const FlowField> field;
    std::shared_ptr<const Image<T>> streak;
    std::shared_ptr<const SmearWalkData> walk;
};

// The landscape's ascent direction at each pixel of area, as a unit vector turned by twist
// hundredths of a quarter turn. Seamless fields wrap their neighbours around area.
void buildRandomSwirlField(FlowField& field, double sizeFull, double twist, bool seamless, const Rect& area,
                           std::int32_t seed, double scale, const AbortTester& abortTester,
                           const RowProgress& progress);
template <class T>
void buildImageSwirlField(const Image<T>& input, FlowField& field, double sizeRender, double twist,
                          bool seamless, const Rect& area, const AbortTester& abortTester,
                          const RowProgress& progress);

// The colour source plus per-pixel noise of ± 0.0075 × amplitude.
template <class T>
void buildStreakImage(const Image<T>& input, Image<T>& streak, double amplitude, const LayerFillValue& source,
                      bool seamless, std::int32_t seed, const AbortTester& abortTester,
                      const RowProgress& progress);

// The gradient of a landscape turned into flow: (c x + s y, −s x + c y) of the unit gradient; a flat
// spot gives (1, 0) turned.
Vector2<float> swirlFlow(double gx, double gy, float s, float c);

} // namespace lustrane
