#pragma once

#include "image/Image.h"

#include <memory>
#include <mutex>

namespace lustrane {

// One large image of a finished render, kept for the next render of the same
// size: touching the fresh pages of a large image costs more than filling it
// again. The images it hands out are written in full by their maker before
// anything reads them. I is SingleChannelImage<P> or, for pictures, Image<P>.
template <class P, class I = SingleChannelImage<P>>
class SpareImage : public std::enable_shared_from_this<SpareImage<P, I>> {
public:
    // The spare when it covers exactly rect, else a new image (the spare of
    // another size is let go). Throws BadAllocation.
    std::unique_ptr<I> take(const Rect& rect) {
        std::unique_ptr<I> spare = takeSpare();
        if (spare && spare->bounds() == rect)
            return spare;
        spare.reset();
        return std::make_unique<I>(rect);
    }
    // A picture's form: the spare when it covers rect with format's channels, in format.
    std::unique_ptr<I> take(const PixelFormat& format, const Rect& rect) {
        std::unique_ptr<I> spare = takeSpare();
        const PixelFormat f = format.normalized();
        if (spare && spare->bounds() == rect && spare->buffer.channels == f.totalChannels) {
            spare->format = f;
            return spare;
        }
        spare.reset();
        return std::make_unique<I>(f, rect);
    }

    // Makes image the spare, in place of any other.
    void keep(std::unique_ptr<I> image) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_image = std::move(image);
    }

    // Shares image; when its last holder lets go, it becomes the spare, if
    // this store still exists.
    std::shared_ptr<const I> lend(std::unique_ptr<I> image) {
        if (!image)
            return nullptr;
        std::weak_ptr<SpareImage> store = this->shared_from_this();
        return std::shared_ptr<const I>(image.release(), [store](const I* done) {
            std::unique_ptr<I> owned(const_cast<I*>(done));
            if (const auto keeper = store.lock())
                keeper->keep(std::move(owned));
        });
    }

private:
    std::unique_ptr<I> takeSpare() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_image);
    }

    std::mutex m_mutex;
    std::unique_ptr<I> m_image;
};

} // namespace lustrane
