#pragma once

// Brick Wall's row loops eight pixels at a time in AVX-512 registers, where the processor level allows:
// each lane runs the plain loop's operations in its order (no fused multiply-add), so the pixels are the
// plain loop's. Each call does whole groups of eight from the start and returns how many pixels it did;
// the plain loop does the rest. Only BrickWallShading and BrickWallRows call them.

#include "image/Pixel.h"

#include <cstdint>

namespace lustrane {
namespace brickwall {

// Whether the lanes may run now.
bool lanesAllowed();

// The shading without alpha or highlight of three-sample pixels: above, here and below point at the
// row's first pixel (the slopes read one to either side); light is the light vector.
template <class T>
int shadeRgbInLanes(const float* above, const float* here, const float* below, const T* src, int count,
                    T* dst, double maxHeight, const double* light);

// What a row of the wall's heights and colours is made of (see BrickWallRows::writeRow).
struct WallRowInputs {
    const std::int32_t* brickHashes;
    const double* pitDepth;
    const double* distance;
    const double* coverage;
    const double* relief;
    const double* grain;
    const double* tone;
    const double* brickShift;
    double B, depth, curvature;
    int detail, variation;
    double toneAmplitude;
    const double* mortarLevel; // three levels, 0..1
    const double* brickLevel;
};

// The heights of pixels 0 .. count - 1.
int wallHeightsInLanes(const WallRowInputs& in, int count, float* heights);
// The colours, without alpha, of three-sample pixels from first to end - 1 into row, where pixel i's
// samples start at 3 (i - 1); mortar holds the mortar's samples. Returns the first pixel not done.
template <class T>
int wallColoursInLanes(const WallRowInputs& in, int first, int end, const T* mortar, T* row);

// What BrickWallRows::readEdges's per-pixel loop reads besides its arrays.
struct EdgeRowInputs {
    const double* pits;           // the pits as read, when detail is on
    const double* wallX;          // the wall's x of each pixel
    const double* jointDistanceX; // the distance to the nearest vertical joint
    bool detail;
    double pitLimit, edgeReach, edgeDistanceY, aspect, R, B, H, edgeShift;
};
// Pits' depth and edges, a zero edge noise, and the list of pixels near a joint (their x in jointX, index
// in jointIndex, joints of them so far), for pixels 0 .. count - 1.
int edgesInLanes(const EdgeRowInputs& in, int count, double* pitDepth, double* pitEdges, double* edgeRow,
                 double* jointX, std::int32_t* jointIndex, int& joints);

// What BrickWallRows::coverRow's per-pixel loop reads besides its arrays.
struct CoverRowInputs {
    const double* edgeRow;
    const double* pitEdges;
    const double* jointDistanceX;
    double edgeDistanceY, aspect, R, B, H, edgeShift;
    int left; // the row's first x
};
// Distance to the joint and coverage, and the list of pixels where mortar shows (their x in mortarX, index
// in mortarIndex, mortars of them so far), for pixels 0 .. count - 1.
int coverInLanes(const CoverRowInputs& in, int count, double* distance, double* coverage, double* mortarX,
                 std::int32_t* mortarIndex, int& mortars);

} // namespace brickwall
} // namespace lustrane
