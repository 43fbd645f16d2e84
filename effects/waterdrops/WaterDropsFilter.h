#pragma once

#include "effects/waterdrops/WaterDropsRenderPipeline.h"
#include "filter/EffectFilterFactory.h"
#include "filter/Filter.h"
#include "filter/FourCC.h"

namespace lustrane {

class WaterDropsFilter : public Filter {
public:
    static constexpr std::int32_t kCode = fourCC("luwD");
    static const EffectIdentity kIdentity;

    WaterDropsFilter();

    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    QByteArray pluginIdentifier() const override { return QByteArray(); }
    void defineParameters() override;
    QString shortName() const override;
    RenderPipeline<uchar>* renderPipeline8() override { return &m_pipeline8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_pipeline16; }
    QStringList legacySettingsFolders(const QString&) const override { return QStringList(); }
    int effectCount() const override { return 1; }

private:
    WaterDropsRenderPipeline<uchar> m_pipeline8;
    WaterDropsRenderPipeline<ushort> m_pipeline16;
};

} // namespace lustrane
