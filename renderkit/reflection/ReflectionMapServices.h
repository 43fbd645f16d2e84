#pragma once

#include "image/Image.h"
#include "image/PixelFormat.h"
#include "image/VTResult.h"

#include <QString>

#include <functional>
#include <memory>

namespace lustrane {

// What reading a reflection map needs from the layers above the render kit: the two
// folders that hold "ReflectionMaps" and the host's colour-space conversion. The
// application installs them when it creates its filter service; until then maps are
// found nowhere and a map in another colour mode than the picture cannot be used.
struct ReflectionMapServices {
    std::function<QString()> factorySettingsFolder;
    std::function<QString()> userSettingsFolder;
    // Converts image into target's colour mode (replacing it when the channel count
    // changes); 0 on success.
    std::function<VTResult(std::shared_ptr<Image<uchar>>& image, const PixelFormat& target)>
        convertImageColorSpace;
};

void setReflectionMapServices(const ReflectionMapServices& services);
// A copy, safe to call from render threads.
ReflectionMapServices reflectionMapServices();

} // namespace lustrane
