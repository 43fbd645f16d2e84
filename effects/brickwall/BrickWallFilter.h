/*
 * Declares the filter that joins the brick wall's settings to its render pipeline, and the
 * four-character codes that name the settings and the bonds. The source file's tables are built
 * from these codes, and the older-key table turns earlier codes into current ones. Stored settings
 * depend on the codes, so changing a constant's text cuts off values saved under it, while
 * renaming the constant itself does no harm.
 */
#pragma once

#include "effects/brickwall/BrickWallRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class BrickWallFilter : public EffectFilterWith<BrickWallRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lubW");
    static const EffectIdentity kIdentity;

    static constexpr std::int32_t kBrickHeight = fourCC("BKys");
    static constexpr std::int32_t kAspectRatio = fourCC("BKas");
    static constexpr std::int32_t kPattern = fourCC("BPmo");
    static constexpr std::int32_t kBrickColor = fourCC("BKco");
    static constexpr std::int32_t kMortarThickness = fourCC("BKgr");
    static constexpr std::int32_t kMortarDepth = fourCC("BKde");
    static constexpr std::int32_t kMortarColor = fourCC("BKgc");
    static constexpr std::int32_t kFlatMortar = fourCC("MOfl");
    static constexpr std::int32_t kColorVariation = fourCC("BKcv");
    static constexpr std::int32_t kSurfaceDetail = fourCC("BKst");
    static constexpr std::int32_t kEdgeRoughness = fourCC("BKer");
    static constexpr std::int32_t kHighlight = fourCC("BKhi");
    // Differs from the surface detail key "BKst" only in the case of its last two letters, so keys
    // must be compared with case kept.
    static constexpr std::int32_t kSeamless = fourCC("BKST");
    static constexpr std::int32_t kOffsetX = fourCC("BKox");
    static constexpr std::int32_t kOffsetY = fourCC("BKoy");
    static constexpr std::int32_t kSeed = fourCC("BKrs");

    // Bonds, in the order of the older settings' indexes.
    static constexpr std::int32_t kRunning = fourCC("BPru");
    static constexpr std::int32_t kOneThirdRunning = fourCC("BPth");
    static constexpr std::int32_t kStack = fourCC("BPst");
    static constexpr std::int32_t kCommon = fourCC("BPco");
    static constexpr std::int32_t kEnglish = fourCC("BPen");
    static constexpr std::int32_t kDutch = fourCC("BPdu");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyFillColor = fourCC("FlCl");
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");

    // Declared without a bound: only the source file knows the number of entries, so sizeof or a
    // range-based for on it does not compile elsewhere.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    BrickWallFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
