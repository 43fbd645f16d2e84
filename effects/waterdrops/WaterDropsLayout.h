#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/distance/DistanceTransform.h"
#include "image/geometry/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane {

// A circular drop: its centre (a full-size pixel) and its radius in 1/65536 pixel.
struct WaterDrop {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t radius = 0;
};

// What the layout reads of the parameters.
struct WaterDropsLayoutSettings {
    float dropSize = 1.0f; // S, full-size pixels
    int coverage = 0;      // 0 … 100
    int clumping = 0;      // 0 … 100
    std::int32_t seed = 0;
};

// Where the water lies, at full size: clumps of noise and circular drops placed largest first, the
// drops never touching each other or the clumps and kept to the selection. A pure function of the
// settings, the full-size mask and the selection's and the image's rectangles, so that previews at
// any scale and every tile of a render see the same drops.
template <class T> class WaterDropsLayout {
public:
    static constexpr int kFull = SampleTraits<T>::full;

    using ScratchStore = typename DistanceTransform<T, float>::ScratchStore;

    // mask: the full-size selection over selection (null: all of image is selected). scratch, when
    // given, keeps the placing transform's working memory for a later transform of the render.
    WaterDropsLayout(const WaterDropsLayoutSettings& settings, const SingleChannelImage<T>* mask,
                     const Rect& selection, const Rect& image, const AbortTester& abort,
                     std::shared_ptr<ScratchStore> scratch = nullptr);

    // The clump and drop field W: over the selection grown by a margin, full-size pixels.
    const SingleChannelImage<T>& field() const { return *m_field; }
    const std::vector<WaterDrop>& drops() const { return m_drops; }
    // The area the drops were to cover, in full-size pixels.
    float targetArea() const { return m_target; }

    // The coverage over rect at the render scale: W mapped onto rect (its first and last pixels onto
    // W's), each outline wobbled by noise, then times the render-scale selection (null: all).
    // Only the pixels of part (all of out when empty), so that parts may run at once.
    void coverage(SingleChannelImage<T>& out, const SingleChannelImage<T>* renderMask,
                  const AbortTester& abort, const Rect& part = Rect()) const;

private:
    void drawClumps();
    // The share of every pixel that is selected and not under a clump; returns the selected area.
    double availability(SingleChannelImage<T>& available, const SingleChannelImage<T>& selected) const;
    void placeDrops(const SingleChannelImage<T>& available, const Rect& selection, const AbortTester& abort,
                    std::shared_ptr<ScratchStore> scratch);
    void drawDrops(const AbortTester& abort);

    WaterDropsLayoutSettings m_settings;
    std::unique_ptr<SingleChannelImage<T>> m_field;
    std::vector<WaterDrop> m_drops;
    float m_target = 0.0f;
};

extern template class WaterDropsLayout<uchar>;
extern template class WaterDropsLayout<ushort>;

} // namespace lustrane
