#pragma once

#include "image/AbortTester.h"
#include "image/PixelFormat.h"
#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"
#include "renderkit/reflection/ReflectionMapCache.h"
#include "renderkit/reflection/ReflectionMapValue.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace lustrane {

using PreparedReflectionMapPtr = std::shared_ptr<const ReflectionMapCache>;

// The reflection map a pipeline keeps from one render to the next, for the
// parameter key its set-up stage reads. A prepared map is never changed, only
// replaced, so renders that run at once on one pipeline each keep the map
// they started with while the store moves on.
class ReflectionMapStore {
public:
    // progressWeight is the set-up stage's share of a tile; extend grows the
    // loaded map by a mirrored border (every effect that has a map does).
    explicit ReflectionMapStore(std::int32_t key, double progressWeight = 0.5, bool extend = true)
        : m_key(key), m_progressWeight(progressWeight), m_extend(extend) {}
    ReflectionMapStore(const ReflectionMapStore&) = delete;
    ReflectionMapStore& operator=(const ReflectionMapStore&) = delete;

    std::int32_t key() const { return m_key; }
    double progressWeight() const { return m_progressWeight; }
    bool extend() const { return m_extend; }

    // The map for value in target's pixel layout: the kept one when it was
    // prepared for the same value, layout and border, else one prepared now
    // and kept for the next render. Throws what setupReflectionMap throws;
    // the kept map is then left as it was.
    PreparedReflectionMapPtr obtain(const ReflectionMapValue& value, const PixelFormat& target,
                                    const AbortTester& abortTester, ProgressUpdateSink* sink);

    // The map kept for the next render; null before the first preparation.
    PreparedReflectionMapPtr kept() const;

private:
    bool fits(const ReflectionMapCache& map, const ReflectionMapValue& value,
              const PixelFormat& target) const;

    const std::int32_t m_key;
    const double m_progressWeight;
    const bool m_extend;
    mutable std::mutex m_mutex;
    PreparedReflectionMapPtr m_kept;
};

// The render slot of the reflection maps this render's set-up stages
// prepared, by parameter key.
struct RenderReflectionMaps {
    std::vector<std::pair<std::int32_t, PreparedReflectionMapPtr>> maps;

    PreparedReflectionMapPtr find(std::int32_t key) const {
        for (const auto& entry : maps)
            if (entry.first == key)
                return entry.second;
        return nullptr;
    }
};

// A map with no levels: the shading then draws no reflection.
PreparedReflectionMapPtr noReflectionMap();

// The map this render's set-up stage prepared for key, for the main stage's
// tasks; never null (noReflectionMap when none was prepared).
template <class T>
PreparedReflectionMapPtr renderReflectionMap(const RenderContext<T>& context, std::int32_t key) {
    const RenderReflectionMaps* maps =
        context.renderSlots ? context.renderSlots->template find<RenderReflectionMaps>() : nullptr;
    PreparedReflectionMapPtr map = maps ? maps->find(key) : nullptr;
    return map ? map : noReflectionMap();
}

} // namespace lustrane
