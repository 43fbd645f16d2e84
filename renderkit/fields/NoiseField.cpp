/*
 * Prepares single-octave lattice noise and evaluates it along a row. Set-up fills the gradient
 * array from the seed, fits the cells to the tile and then applies the inverse scale, in that
 * order. Queries afterwards only read the gradients, the inverse cell sizes and the periods.
 */
#include "renderkit/fields/NoiseField.h"

#include "image/BadAllocation.h"
#include "image/RandomGenerator.h"
#include "renderkit/fields/NoiseRowAccumulator.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

namespace lustrane {

namespace {

// The trailing () zeroes the array, so a field whose setup has not run yet reads zeros.
template <class T> std::unique_ptr<T[]> allocateGradients(std::int32_t count) {
    T* p = new (std::nothrow) T[static_cast<std::size_t>(count)]();
    if (!p)
        throw BadAllocation();
    return std::unique_ptr<T[]>(p);
}

// Rounds to the nearest whole number of cells, at least 1 because the period serves as a divisor
// in fitCells and wrap. A tile of 100 with cells of 30 gives 3.
std::int32_t periodFor(std::int32_t tile, double cell) {
    return std::max(1, static_cast<std::int32_t>(std::floor(tile / cell + 0.5)));
}

} // namespace

// Each corner reads three consecutive gradients from an index of at most 255, so the array needs
// two entries past the modulus.
template <class T>
NoiseField<T>::NoiseField(std::int32_t seed, bool seamless_, const TileSize& tileSize)
    : NewField(seed, seamless_, tileSize.width, tileSize.height, kTableModulus),
      gradients(allocateGradients<T>(kTableModulus + 2)) {}

template <class T>
NoiseField<T>::NoiseField(const CellSize& cellSize, T amplitude_, std::int32_t seed, T inverseScale,
                          bool seamless_, const TileSize& tileSize, bool quinticFade_)
    : NoiseField(seed, seamless_, tileSize) {
    setupGradients(amplitude_, seed, quinticFade_);
    fitCells(cellSize);
    applyInverseScale(inverseScale);
}

template <class T>
void NoiseField<T>::setup(const CellSize& cellSize, T amplitude_, std::int32_t seed, T inverseScale, bool,
                          const TileSize&, bool quinticFade_) {
    setupGradients(amplitude_, seed, quinticFade_);
    fitCells(cellSize);
    applyInverseScale(inverseScale);
}

template <class T> void NoiseField<T>::setupGradients(T amplitude_, std::int32_t seed, bool quinticFade_) {
    quinticFade = quinticFade_;
    amplitude = amplitude_;
    // Starting a new generator from the seed makes a repeated setup give the same gradients,
    // whatever was drawn before.
    RandomGenerator random(seed);
    const std::int32_t n = gradientCount;
    T* g = gradients.get();
    // Evenly spaced over -1.2A .. 1.2A, then shuffled like the tables.
    for (std::int32_t k = 0; k < n; ++k)
        g[k] = (-amplitude + T(2) * amplitude * T(k) / T(n - 1)) * T(1.2);
    for (std::int32_t k = 0; k < n; ++k)
        std::swap(g[k], g[random.below(n)]);
}

template <class T> void NoiseField<T>::fitCells(const CellSize& cellSize) {
    cellWidth = T(cellSize.width);
    cellHeight = T(cellSize.height);
    // A whole number of cells must span the tile for the noise to meet itself at the edges, so the
    // cell is stretched to fit: 100 / 3 = 33.3 instead of 30.
    if (seamless) {
        periodX = periodFor(tileWidth, cellWidth);
        periodY = periodFor(tileHeight, cellHeight);
        cellWidth = T(tileWidth) / T(periodX);
        cellHeight = T(tileHeight) / T(periodY);
    }
}

template <class T> void NoiseField<T>::applyInverseScale(T inverseScale) {
    cellWidth /= inverseScale;
    cellHeight /= inverseScale;
    inverseCellWidth = T(1) / cellWidth;
    inverseCellHeight = T(1) / cellHeight;
}

template <class T>
void NoiseField<T>::valueRow(std::int32_t x0, std::int32_t y, std::int32_t count, T* out) const {
    // The sums start at -0, to which adding r gives r to the bit (0 + -0 would be +0).
    std::fill(out, out + std::max(count, 0), T(-0.0));
    const T v = T(y) * inverseCellHeight;
    if constexpr (std::is_same_v<T, double>)
        NoiseRowAccumulator::row(*this, false, x0, count, inverseCellWidth, T(0), v, periodX, periodY, T(1),
                                 out);
    else
        this->template accumulateRow<false>(x0, count, inverseCellWidth, T(0), v, periodX, periodY, T(1),
                                            out);
    // The row sums are unclamped, and clamping is what makes them equal to valueAtPixel.
    for (std::int32_t n = 0; n < count; ++n)
        out[n] = clampValue(out[n]);
}

// The member definitions above live in this source file, so another T needs its own instantiation
// here to link.
template class NoiseField<double>;

} // namespace lustrane
