#pragma once

#include "effects/rust/RustSettings.h"
#include "image/Image.h"
#include "render/RenderContext.h"

#include <memory>
#include <vector>

namespace lustrane {

// One render's rust, made once before its first tile: the shaded rust with
// its coverage as alpha and, when drawn, the streaks below it with their
// final alpha. Both cover the whole selection (and its margins), because the
// softening blur and the downward smear would give other pixels wherever a
// tile cut them short.
template <class T> struct RustLayers {
    bool built = false;
    std::unique_ptr<Image<T>> rust;    // over the rust extent; null when it is empty
    std::unique_ptr<Image<T>> streaks; // over the streak extent; null without streaks

    // Builds both from the context's selection, reporting to sink (may be null).
    void build(const RenderContext<T>& context, ProgressUpdateSink* sink);
};

// The rectangle rust may cover: the selection at render scale, grown by the
// soft margin unless the pattern tiles.
Rect rustExtent(const RustSettings& settings, const Rect& scaledMaskRect);
// The rust extent reaching down by the streak margin, grown by 3.
Rect streakExtent(const RustSettings& settings, const Rect& rustExtent);

extern template struct RustLayers<uchar>;
extern template struct RustLayers<ushort>;

} // namespace lustrane
