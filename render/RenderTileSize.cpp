/*
 * Turns physical memory and a speed preference into a tile edge. The preference picks a share of
 * memory, the reference tile converts that share into pixels, and the square root of those is the
 * edge, which is then rounded and held to a minimum.
 */
#include "render/RenderTileSize.h"

#include "render/PhysicalMemory.h"

#include <QSettings>

#include <cmath>

namespace lustrane {

namespace {
constexpr int kMinimumEdge = 512;

// A preference outside 0 … 100 (or a NaN) would give a share outside the range the effects budgeted for.
float clampedSpeed(float speed) {
    // Written as a negated test because a comparison with NaN is false, so NaN lands here too.
    if (!(speed >= 0.0f))
        return 0.0f;
    return speed > 1.0f ? 1.0f : speed;
}
} // namespace

int renderTileSizeForMemory(std::uint64_t memoryBytes, float speed, int referenceEdge, int referenceMiB,
                            float lowestShare, float highestShare) {
    const float share = lowestShare + clampedSpeed(speed) * (highestShare - lowestShare);
    const float memory = static_cast<float>(memoryBytes);
    const float perByte = static_cast<float>(static_cast<std::int32_t>(referenceEdge * referenceEdge)) /
                          static_cast<float>(static_cast<std::int64_t>(referenceMiB) * 1024 * 1024);
    // With 8 GiB, share 0.3 and 2000² pixels per 100 MiB this is about 9914.8, which truncates to
    // 9914 and rounds up to 9920.
    const float edgeF = std::sqrt(share * memory * perByte);
    // Far beyond any image; also keeps the conversion defined.
    std::int32_t edge = edgeF < 1.0e9f ? static_cast<std::int32_t>(edgeF) : 1000000000;
    if (edge < 0)
        edge = 0;
    while (edge % 16 != 0)
        ++edge;
    // 512 is itself a multiple of 16, so the minimum keeps the rounding.
    return edge <= kMinimumEdge ? kMinimumEdge : edge;
}

int renderTileSize(float speed, int referenceEdge, int referenceMiB, float lowestShare, float highestShare) {
    return renderTileSizeForMemory(totalPhysicalMemory(), speed, referenceEdge, referenceMiB, lowestShare,
                                   highestShare);
}

float favorSpeed() {
    // A stored value that is not a number converts to 0, not to the default 50.
    const int value = QSettings().value(QStringLiteral("Favor Speed Factor"), 50).toInt();
    return static_cast<float>(value < 0 ? 0 : value > 100 ? 100 : value) * 0.01f;
}

int preferredRenderTileSize(int referenceMiB, float highestShare) {
    return renderTileSize(favorSpeed(), 2000, referenceMiB, 0.1f, highestShare);
}

} // namespace lustrane
