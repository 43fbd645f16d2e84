#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"
#include "renderkit/smoothing/SmearWalkData.h"

#include <type_traits>

namespace lustrane {

// Every step moves by constant when useConstant is set; otherwise by the field's vector at the pixel.
struct SmearDirection {
    bool useConstant = false;
    Vector2<float> constant;
};

// Each masked pixel of area becomes the average of the source found by walking up to length ÷ 2 steps
// (at least one) forwards and backwards along the field; walks end where they leave the field's bounds.
// Positions whose mask is above half scale contribute. With alpha, colours are averaged weighted by
// their alpha and the alpha is kept. result: 0 done, 1 aborted (pixels written so far stay), −108 out
// of memory.
void smearAlongField8(const SmearDirection& direction, VTResult& result, const Image<uchar>& source,
                      const SingleChannelImage<uchar>& mask, const SingleChannelImage<Vector2<float>>& field,
                      Image<uchar>& destination, const Rect& area, std::int32_t length, bool wrap,
                      const Rect& wrapRect, const AbortTester& abortTester, ProgressUpdateSink* progress,
                      double progressFrom, double progressTo, const SmearWalkData* walkData = nullptr);
void smearAlongField16(const SmearDirection& direction, VTResult& result, const Image<ushort>& source,
                       const SingleChannelImage<ushort>& mask,
                       const SingleChannelImage<Vector2<float>>& field, Image<ushort>& destination,
                       const Rect& area, std::int32_t length, bool wrap, const Rect& wrapRect,
                       const AbortTester& abortTester, ProgressUpdateSink* progress, double progressFrom,
                       double progressTo, const SmearWalkData* walkData = nullptr);

// smearAlongField with every step moved by direction; the walks end where they leave the mask's
// bounds. No field image is needed.
void smearAlongVector8(VTResult& result, const Image<uchar>& source, const SingleChannelImage<uchar>& mask,
                       const Vector2<float>& direction, Image<uchar>& destination, const Rect& area,
                       std::int32_t steps, bool wrap, const Rect& wrapRect, const AbortTester& abortTester,
                       ProgressUpdateSink* progress, double progressFrom, double progressTo);
void smearAlongVector16(VTResult& result, const Image<ushort>& source, const SingleChannelImage<ushort>& mask,
                        const Vector2<float>& direction, Image<ushort>& destination, const Rect& area,
                        std::int32_t steps, bool wrap, const Rect& wrapRect, const AbortTester& abortTester,
                        ProgressUpdateSink* progress, double progressFrom, double progressTo);

// One step of a walk: position ± v(pixel), wrapped into wrapRect when wrap is set; pixel becomes the
// position truncated toward zero. True while the pixel lies inside bounds.
bool smearStep(double& x, double& y, std::int32_t& px, std::int32_t& py, std::int32_t direction,
               bool useConstant, const Vector2<float>& constant,
               const SingleChannelImage<Vector2<float>>& field, const Rect& bounds, bool wrap,
               const Rect& wrapRect);

// Bilinear samples, every channel truncated. The clamped form holds the position inside the bounds
// (the far neighbours repeat the edge); the wrapped form takes the far neighbours from the opposite
// side of wrapRect.
void sampleBilinear8(const Image<uchar>& image, double x, double y, uchar* out);
void sampleBilinear16(const Image<ushort>& image, double x, double y, ushort* out);
void sampleBilinearWrapped8(const Rect& wrapRect, const Image<uchar>& source, double x, double y, uchar* out);
void sampleBilinearWrapped16(const Rect& wrapRect, const Image<ushort>& source, double x, double y,
                             ushort* out);

// The 8- and 16-bit forms above by sample type, for code templated over it.
template <class T>
void smearAlongField(const SmearDirection& direction, VTResult& result, const Image<T>& source,
                     const SingleChannelImage<T>& mask, const SingleChannelImage<Vector2<float>>& field,
                     Image<T>& destination, const Rect& area, std::int32_t length, bool wrap,
                     const Rect& wrapRect, const AbortTester& abortTester, ProgressUpdateSink* progress,
                     double progressFrom, double progressTo, const SmearWalkData* walkData = nullptr) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        smearAlongField8(direction, result, source, mask, field, destination, area, length, wrap, wrapRect,
                         abortTester, progress, progressFrom, progressTo, walkData);
    else
        smearAlongField16(direction, result, source, mask, field, destination, area, length, wrap, wrapRect,
                          abortTester, progress, progressFrom, progressTo, walkData);
}
template <class T>
void smearAlongVector(VTResult& result, const Image<T>& source, const SingleChannelImage<T>& mask,
                      const Vector2<float>& direction, Image<T>& destination, const Rect& area,
                      std::int32_t steps, bool wrap, const Rect& wrapRect, const AbortTester& abortTester,
                      ProgressUpdateSink* progress, double progressFrom, double progressTo) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        smearAlongVector8(result, source, mask, direction, destination, area, steps, wrap, wrapRect,
                          abortTester, progress, progressFrom, progressTo);
    else
        smearAlongVector16(result, source, mask, direction, destination, area, steps, wrap, wrapRect,
                           abortTester, progress, progressFrom, progressTo);
}
template <class T> void sampleBilinear(const Image<T>& image, double x, double y, T* out) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        sampleBilinear8(image, x, y, out);
    else
        sampleBilinear16(image, x, y, out);
}
template <class T>
void sampleBilinearWrapped(const Rect& wrapRect, const Image<T>& source, double x, double y, T* out) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        sampleBilinearWrapped8(wrapRect, source, x, y, out);
    else
        sampleBilinearWrapped16(wrapRect, source, x, y, out);
}

} // namespace lustrane
