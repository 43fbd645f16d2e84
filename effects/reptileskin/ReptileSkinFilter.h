/*
 * Declares the reptile skin filter and the codes by which its settings are known. The base class
 * template ties the filter to its render pipeline, and the static tables, filled in the .cpp,
 * describe the parameters to it. The overrides add what the tables cannot express: the output's
 * extent, its layer mode and its short name.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/reptileskin/ReptileSkinRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class ReptileSkinFilter : public EffectFilterWith<ReptileSkinRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lurS");
    static const EffectIdentity kIdentity;

    // From here to kLightBoost the codes are the keys in kParameters. A changed code would no
    // longer match values already stored under the old one, unless kOlderKeys gains a rename for
    // it.
    static constexpr std::int32_t kType = fourCC("RSol");
    static constexpr std::int32_t kSkinColor = fourCC("RSco");
    static constexpr std::int32_t kFeatureSize = fourCC("RScs");
    static constexpr std::int32_t kSurfaceHeight = fourCC("RSht");
    static constexpr std::int32_t kAspect = fourCC("RSas");
    static constexpr std::int32_t kOrientation = fourCC("RSro");
    static constexpr std::int32_t kShrinkBumps = fourCC("RSds");
    static constexpr std::int32_t kFlattenBumps = fourCC("RSpo");
    static constexpr std::int32_t kMakePointed = fourCC("RSsh");
    static constexpr std::int32_t kEdges = fourCC("RSde");
    static constexpr std::int32_t kDrawOutside = fourCC("RSdu");
    static constexpr std::int32_t kSeamless = fourCC("RSst");
    static constexpr std::int32_t kSeed = fourCC("RSrs");
    static constexpr std::int32_t kDistortion = fourCC("RSda");
    static constexpr std::int32_t kRoughness = fourCC("RSls");
    static constexpr std::int32_t kEdgeBumps = fourCC("RSba");
    static constexpr std::int32_t kLighting = fourCC("RSlt");
    static constexpr std::int32_t kLightBoost = fourCC("RSlb");

    // Reptile types.
    static constexpr std::int32_t kLizard = fourCC("RSli");
    // Like kLizard, a value stored under kType and not a key of its own.
    static constexpr std::int32_t kSnake = fourCC("RSsn");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");
    static constexpr std::int32_t kLegacyFill = fourCC("Fl  ");
    static constexpr std::int32_t kLegacyFillColor = fourCC("FlCl");

    // Declared without a size, so code that needs the number of entries has to stand after the
    // definition in the .cpp, as the constructor does.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    ReptileSkinFilter();

    Rect outputRectForInput(const Rect& input, const Rect& wholeImageBounds, double scale,
                            const ParameterMap& parameters) const override;
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
