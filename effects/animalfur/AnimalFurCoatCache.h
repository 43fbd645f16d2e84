#pragma once

#include "image/Image.h"
#include "image/Rect.h"

#include <memory>
#include <mutex>

namespace lustrane {

// Hands the coat of the tile being rendered from the stage that draws it, once per tile, to the
// fur tasks of that tile, which only read it. The lock publishes the finished image.
template <class T> class AnimalFurCoatCache {
public:
    using ImagePtr = std::shared_ptr<const Image<T>>;

    void clear() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_image.reset();
    }

    void put(const Rect& tile, ImagePtr image) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_tile = tile;
        m_image = std::move(image);
    }

    // The coat drawn for tile, which is no longer held here (its tasks free it); null when none.
    ImagePtr take(const Rect& tile) {
        std::lock_guard<std::mutex> guard(m_mutex);
        ImagePtr image;
        if (m_image && m_tile == tile)
            image = std::move(m_image);
        m_image.reset();
        return image;
    }

private:
    std::mutex m_mutex;
    Rect m_tile;
    ImagePtr m_image;
};

} // namespace lustrane
