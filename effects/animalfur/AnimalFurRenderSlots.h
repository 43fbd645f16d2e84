#pragma once

#include "effects/animalfur/AnimalFurRootSet.h"
#include "image/Image.h"
#include "image/geometry/Rect.h"

#include <memory>

namespace lustrane {

// What the set-up stage of one render leaves in the render's slots for its fur stage. Each
// render has its own, so two renders of one pipeline never meet, and all of it ends with the
// render.

// The walk over the whole shape, made by the root task at the first tile and read by every
// fur task of every tile.
template <class T> struct AnimalFurRenderRoots { std::shared_ptr<const AnimalFurRootSet<T>> set; };

// The coat of the tile being rendered, drawn by the coat task beside the root walk. The fur
// stage takes it for its tasks (who free it when they are done) and clears the slot, so no
// coat is left for the next tile.
template <class T> struct AnimalFurTileCoat {
    Rect tile;
    std::shared_ptr<const Image<T>> image;
};

// A seamless coat over the whole wrapping rectangle, which every tile near its edges reads: drawn
// at the first such tile and kept for the others.
template <class T> struct AnimalFurSeamlessCoat { std::shared_ptr<const Image<T>> image; };

} // namespace lustrane
