#pragma once

#include "effects/weave/WeaveSettings.h"
#include "filter/values/VTColor.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/geometry/Vector2.h"

#include <memory>
#include <type_traits>

namespace lustrane {

// What a Weave render makes once, over the whole output area, for the tasks of every tile: the
// selection mask the smear reads, and the thread textures of the vertical (A) and horizontal (B)
// ribbons (one shared texture with colours from the original). A texture that will be smeared is
// premultiplied when it has alpha.
template <class T> struct WeaveSetupData {
    std::shared_ptr<const SingleChannelImage<T>> mask;
    std::shared_ptr<const Image<T>> textureA;
    std::shared_ptr<const Image<T>> textureB;
};

// Fills the whole texture with base + thread noise: the colour (useColour, solid ribbons), the input
// pixel (useColour, colours from the original) or mid grey (a relief to add to the input later).
// Rows run in strips on the pool and check for an abort.
void makeThreadNoise8(const Image<uchar>& input, const WeaveSettings& settings, const VTColor& colour,
                      bool useColour, Image<uchar>& texture, const AbortTester& abortTester);
void makeThreadNoise16(const Image<ushort>& input, const WeaveSettings& settings, const VTColor& colour,
                       bool useColour, Image<ushort>& texture, const AbortTester& abortTester);

// The mask and the textures of one render over area; input covers area.
template <class T>
WeaveSetupData<T> makeWeaveTextures(const Image<T>& input, const SingleChannelImage<T>* contextMask,
                                    const WeaveSettings& settings, const Rect& area,
                                    const AbortTester& abortTester);

// The ribbons' look over part, into A and B (both over part): the textures smeared along the
// ribbons turned by angle degrees, or copied, then the relief added to the input where that is what
// the ribbons show. Progress runs from progressFrom to progressTo while smearing.
void buildRibbonTextures8(const WeaveSetupData<uchar>& data, const Image<uchar>& input,
                          const WeaveSettings& settings, const Rect& area, const Rect& part, Image<uchar>& A,
                          Image<uchar>& B, double angle, const AbortTester& abortTester,
                          ProgressUpdateSink* progress, double progressFrom, double progressTo);
void buildRibbonTextures16(const WeaveSetupData<ushort>& data, const Image<ushort>& input,
                           const WeaveSettings& settings, const Rect& area, const Rect& part,
                           Image<ushort>& A, Image<ushort>& B, double angle, const AbortTester& abortTester,
                           ProgressUpdateSink* progress, double progressFrom, double progressTo);
// The two above by sample type, for the templated task.
template <class T>
void buildRibbonTextures(const WeaveSetupData<T>& data, const Image<T>& input, const WeaveSettings& settings,
                         const Rect& area, const Rect& part, Image<T>& A, Image<T>& B, double angle,
                         const AbortTester& abortTester, ProgressUpdateSink* progress, double progressFrom,
                         double progressTo) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        buildRibbonTextures8(data, input, settings, area, part, A, B, angle, abortTester, progress,
                             progressFrom, progressTo);
    else
        buildRibbonTextures16(data, input, settings, area, part, A, B, angle, abortTester, progress,
                              progressFrom, progressTo);
}

// The unit vector along the vertical ribbons of a weave turned by angle degrees, in single precision.
Vector2<float> weaveRibbonDirection(double angle);

extern template WeaveSetupData<uchar> makeWeaveTextures(const Image<uchar>&, const SingleChannelImage<uchar>*,
                                                        const WeaveSettings&, const Rect&,
                                                        const AbortTester&);
extern template WeaveSetupData<ushort> makeWeaveTextures(const Image<ushort>&,
                                                         const SingleChannelImage<ushort>*,
                                                         const WeaveSettings&, const Rect&,
                                                         const AbortTester&);

} // namespace lustrane
