/*
 * Ties the Wood effect's parameter keys, tables and identity to the pipeline that renders it,
 * which the base class takes as its template argument. The keys are public constants, so the
 * settings reader and the table can share one definition.
 */
#pragma once

#include "effects/frame/EffectFilter.h"
#include "effects/wood/WoodRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class WoodFilter : public EffectFilterWith<WoodRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("luwO");
    static const EffectIdentity kIdentity;

    // Values are stored under these codes. Changing one cuts off settings saved with it unless
    // kOlderKeys gains an entry that renames the old code.
    static constexpr std::int32_t kRingThickness = fourCC("WOrt");
    static constexpr std::int32_t kCutOffset = fourCC("WOco");
    static constexpr std::int32_t kPulpColor = fourCC("WOcl");
    static constexpr std::int32_t kBarkColor = fourCC("WObc");
    static constexpr std::int32_t kVariationAmount = fourCC("WOvs");
    static constexpr std::int32_t kVariationRoughness = fourCC("WOvr");
    static constexpr std::int32_t kContrast = fourCC("WOls");
    static constexpr std::int32_t kOrientation = fourCC("WOdi");
    static constexpr std::int32_t kSeamless = fourCC("WOst");
    static constexpr std::int32_t kSeed = fourCC("WOrs");
    static constexpr std::int32_t kKnotCount = fourCC("WOkn");
    static constexpr std::int32_t kKnotSize = fourCC("WOks");
    static constexpr std::int32_t kGrainSize = fourCC("WOgs");
    static constexpr std::int32_t kGrainAspect = fourCC("WOga");
    static constexpr std::int32_t kGrainDensity = fourCC("WOgd");
    static constexpr std::int32_t kGrainOpacity = fourCC("WOgo");
    static constexpr std::int32_t kPanels = fourCC("WObo");
    // The length is stored under 'WObw' and the width under 'WObl'. Go by the constants' names:
    // exchanging the codes would swap the two sizes in stored settings.
    static constexpr std::int32_t kBoardLength = fourCC("WObw");
    static constexpr std::int32_t kBoardWidth = fourCC("WObl");
    static constexpr std::int32_t kSeamDarkening = fourCC("WObd");
    static constexpr std::int32_t kBoardVariation = fourCC("WObv");

    // The key of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");

    // The size is known only where the array is defined, so sizeof or a range-based loop over it
    // does not compile elsewhere.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    WoodFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
