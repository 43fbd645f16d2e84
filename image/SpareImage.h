#pragma once

#include "image/Image.h"

#include <memory>
#include <mutex>

namespace lustrane {

// One large image of a finished render, kept for the next render of the same
// size: touching the fresh pages of a large image costs more than filling it
// again. The images it hands out are written in full by their maker before
// anything reads them.
template <class P> class SpareImage : public std::enable_shared_from_this<SpareImage<P>> {
public:
    // The spare when it covers exactly rect, else a new image (the spare of
    // another size is let go). Throws BadAllocation.
    std::unique_ptr<SingleChannelImage<P>> take(const Rect& rect) {
        std::unique_ptr<SingleChannelImage<P>> spare;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            spare = std::move(m_image);
        }
        if (spare && spare->bounds() == rect)
            return spare;
        spare.reset();
        return std::make_unique<SingleChannelImage<P>>(rect);
    }

    // Makes image the spare, in place of any other.
    void keep(std::unique_ptr<SingleChannelImage<P>> image) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_image = std::move(image);
    }

    // Shares image; when its last holder lets go, it becomes the spare, if
    // this store still exists.
    std::shared_ptr<const SingleChannelImage<P>> lend(std::unique_ptr<SingleChannelImage<P>> image) {
        if (!image)
            return nullptr;
        std::weak_ptr<SpareImage> store = this->shared_from_this();
        return std::shared_ptr<const SingleChannelImage<P>>(
            image.release(), [store](const SingleChannelImage<P>* done) {
                std::unique_ptr<SingleChannelImage<P>> owned(const_cast<SingleChannelImage<P>*>(done));
                if (const auto keeper = store.lock())
                    keeper->keep(std::move(owned));
            });
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<SingleChannelImage<P>> m_image;
};

} // namespace lustrane
