#pragma once

#include <cstdint>

namespace lustrane {

// Edge in pixels of the square tiles of a final render: as large as the share
// of physical memory allows when a referenceEdge² tile costs referenceMiB.
// The share runs from lowestShare (speed 0) to highestShare (speed 1); speed
// is clamped to 0 … 1. Always a multiple of 16 and at least 512.
int renderTileSize(float speed, int referenceEdge, int referenceMiB, float lowestShare, float highestShare);

// The same for a given memory size in bytes.
int renderTileSizeForMemory(std::uint64_t memoryBytes, float speed, int referenceEdge, int referenceMiB,
                            float lowestShare, float highestShare);

// The preference "Favor Speed Factor" (0 … 100, default 50, clamped) × 0.01.
float favorSpeed();

// What every effect pipeline asks: the preferred speed, a 2000-pixel reference
// edge and a lowest share of 0.1.
int preferredRenderTileSize(int referenceMiB, float highestShare);

} // namespace lustrane
