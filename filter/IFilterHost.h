#pragma once

#include "image/PixelFormat.h"
#include "image/geometry/Rect.h"

#include <cstdint>

namespace lustrane {

// The part of the host adapter that the filter model asks about the image
// being filtered. The application's host adapters implement it.
class IFilterHost {
public:
    virtual ~IFilterHost() = default;

    virtual Rect currentImageBounds() const = 0;
    virtual Rect currentMaskRect() const = 0;
    virtual PixelFormat currentPixelFormat() const = 0;
    virtual bool currentImageHasSelection() const = 0;
    virtual bool hasTransparencyMask() const = 0;
    virtual bool isMaskFullyOpaque() const = 0;
    // Callable from render threads; source and target may be the same array.
    virtual void convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to) = 0;
};

} // namespace lustrane
