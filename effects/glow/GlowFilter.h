#pragma once

#include "effects/glow/GlowRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/Filter.h"
#include "filter/FourCC.h"

namespace lustrane {

class GlowFilter : public Filter {
public:
    static constexpr std::int32_t kCode = fourCC("lugL");
    static const EffectIdentity kIdentity;
    static constexpr std::int32_t kGlowType = fourCC("GLty");
    static constexpr std::int32_t kOutsideGlow = fourCC("GLoo");

    GlowFilter();

    bool worksBetterWithShape() const override { return true; }
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QByteArray pluginIdentifier() const override { return QByteArray(); }
    void defineParameters() override;
    QString shortName() const override;
    RenderPipeline<uchar>* renderPipeline8() override { return &m_pipeline8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_pipeline16; }
    QStringList legacySettingsFolders(const QString&) const override { return QStringList(); }
    int effectCount() const override { return 1; }

private:
    GlowRenderPipeline<uchar> m_pipeline8;
    GlowRenderPipeline<ushort> m_pipeline16;
};

} // namespace lustrane
