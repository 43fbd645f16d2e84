#pragma once

#include "effects/frame/EffectParameters.h"
#include "filter/ParameterMap.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColor.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LayerFillValue.h"

#include <QString>

#include <cstdint>

namespace lustrane {

struct ParameterSpec;

// What a render task reads of its parameters, in the units it renders in.
// Every number comes back inside its range and every size at least its
// minimum, so a preset or host value of 0, a negative number or NaN cannot
// reach a division or a loop bound. The overloads that take only the key
// use the key's row of its effect's parameter table; a key without a row
// reads unclamped, with the registered size factor and no minimum.
class EffectParameterReader {
public:
    // sizeBasis: the rectangle whose diagonal adaptive sizes refer to; scale:
    // full-size pixels per render pixel.
    EffectParameterReader(const ParameterMap& map, const Rect& sizeBasis, double scale);
    template <class T>
    explicit EffectParameterReader(const RenderContext<T>& context)
        : EffectParameterReader(*context.parameters, context.wholeImageBounds, context.inverseScale) {}

    const ParameterMap& map() const { return m_map; }
    const Rect& sizeBasis() const { return m_sizeBasis; }
    double scale() const { return m_scale; }

    // NaN, or a value outside the row's range, reads as the nearest value inside.
    int integer(std::int32_t key) const;
    double number(std::int32_t key) const;
    // A code of the row's list; any other value reads as the row's fallback.
    std::int32_t choice(std::int32_t key) const;
    // In render pixels, with the row's size factor, at least the row's minimum.
    float size(std::int32_t key) const;
    // The same at full size (scale 1), for fields that divide by the scale themselves.
    float fullSize(std::int32_t key) const;
    // The stored size, its value brought into the row's range for its mode.
    ScaledValue scaledValue(std::int32_t key) const;
    // The distance brought into the row's range; the direction as read (0 for NaN).
    DistanceDirectionValue distanceDirection(std::int32_t key) const;

    int integer(std::int32_t key, int low, int high) const {
        return getIntParameterInRange(m_map, key, low, high);
    }
    double number(std::int32_t key, double low, double high) const {
        return getDoubleParameterInRange(m_map, key, low, high);
    }
    bool flag(std::int32_t key) const { return getBoolParameter(m_map, key); }
    QString text(std::int32_t key) const { return getStringParameter(m_map, key); }
    // A colour text; light grey when it names no colour.
    VTColor color(std::int32_t key) const;

    // A size parameter in render pixels (with the key's size factor), its
    // value clamped to range, the result at least minPixels.
    float size(std::int32_t key, const ScaledValueRange& range, float minPixels) const;
    // The same at full size (scale 1), for fields that divide by the scale themselves.
    float fullSize(std::int32_t key, const ScaledValueRange& range, float minPixels) const;

    // The distance clamped to range; the direction as read.
    DistanceDirectionValue distanceDirection(std::int32_t key, const ScaledValueRange& range) const;
    LayerFillValue layerFill(std::int32_t key, bool secondColorUsed) const;

private:
    float sizeAt(std::int32_t key, const ScaledValueRange& range, float minPixels, double scale) const;
    float sizeAt(std::int32_t key, double scale) const;

    const ParameterMap& m_map;
    Rect m_sizeBasis;
    double m_scale;
};

} // namespace lustrane
