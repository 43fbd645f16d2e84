#include "render/IImageIO.h"

#include <mutex>
#include <utility>

namespace lustrane {

namespace {
std::mutex g_factoryMutex;
ImageIOFactory g_factory;
} // namespace

void setImageIOFactory(ImageIOFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

std::shared_ptr<IImageIO> makeImageIO() {
    ImageIOFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    return factory ? factory() : nullptr;
}

} // namespace lustrane
