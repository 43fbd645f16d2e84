/*
 * Declares the Diamond Plate filter and the four-character codes that its parameters are stored
 * and looked up under. The base class template ties the filter to its render pipeline, while the
 * static tables declared here connect the codes to defaults, ranges and older settings.
 */
#pragma once

#include "effects/diamondplate/DiamondPlateRenderPipeline.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/values/FourCC.h"

namespace lustrane {

class DiamondPlateFilter : public EffectFilterWith<DiamondPlateRenderPipeline> {
public:
    static constexpr std::int32_t kCode = fourCC("lumE");
    static const EffectIdentity kIdentity;

    // These codes identify values in saved settings, so the constants may be renamed freely but
    // their codes may not be changed without a row in kOlderKeys.
    static constexpr std::int32_t kFeatureSize = fourCC("MEds");
    static constexpr std::int32_t kAspectRatio = fourCC("MEda");
    static constexpr std::int32_t kDiamondHeight = fourCC("MEdh");
    static constexpr std::int32_t kBevel = fourCC("MEdb");
    static constexpr std::int32_t kTaper = fourCC("MEdt");
    static constexpr std::int32_t kSmoothness = fourCC("MEdm");
    static constexpr std::int32_t kRoughness = fourCC("MEla");
    static constexpr std::int32_t kOrientation = fourCC("MEtd");
    static constexpr std::int32_t kSeamless = fourCC("MEst");
    static constexpr std::int32_t kSeed = fourCC("MEra");
    static constexpr std::int32_t kMetalColor = fourCC("MEco");
    // The render pipeline spells this same code out for its reflection map store, so a change here
    // has to be made there too.
    static constexpr std::int32_t kReflectionMap = fourCC("MErm");
    static constexpr std::int32_t kLighting = fourCC("MEli");

    // Keys of older settings that today's table lacks.
    static constexpr std::int32_t kLegacyFillColor = fourCC("FlCl");
    static constexpr std::int32_t kLegacyTile = fourCC("TIle");
    static constexpr std::int32_t kLegacyOrientation = fourCC("MEdr");
    // This key and the four after it are read together, as one older reflection setting.
    static constexpr std::int32_t kLegacyReflection = fourCC("MErs");
    static constexpr std::int32_t kLegacyReflectionFile = fourCC("MErf");
    static constexpr std::int32_t kLegacyReflectionStrength = fourCC("MEta");
    static constexpr std::int32_t kLegacyReflectionBlur = fourCC("MErb");
    static constexpr std::int32_t kLegacyFactoryMap = fourCC("MEfr");

    // Declared without a length, which is known only where the rows are defined. Code that needs
    // the array's size, such as the constructor, therefore belongs in the .cpp.
    static const ParameterSpec kParameters[];
    // Keys of older settings and what each becomes.
    static const OlderKey kOlderKeys[];

    DiamondPlateFilter();

    // The table's rows and the map blur's size factor.
    void defineParameters() override;

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QString shortName() const override;
};

} // namespace lustrane
