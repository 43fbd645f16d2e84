#pragma once

#include "filter/EffectNotice.h"
#include "filter/Filter.h"
#include "filter/LustraneRenderPipeline.h"

#include <QMap>

#include <memory>

namespace lustrane {

class IFilterHost;

// The umbrella filter: holds one effect filter per effect code and answers
// for itself or for the effect a code (or 'FiMO') names. Its own code is
// 'luun', which stands for no effect.
class LustraneFilter : public Filter {
public:
    // One effect filter for every registered effect. Throws
    // std::runtime_error when a registered effect has no creator.
    LustraneFilter();
    ~LustraneFilter() override;

    ParameterMap& parameters(int code) override;
    void setCategory(const QString& category, int code) override;
    void setSettingName(const QString& name, int code) override;
    void setModified(bool modified, int code) override;
    void setUserSetting(bool userSetting, int code) override;
    QString category(int code) const override;
    QString settingName(int code) const override;
    bool isModified(int code) const override;
    bool isUserSetting(int code) const override;
    int outputLayerMode(int code, const ParameterMap& parameters) const override;
    void setDefaultParameters(ParameterMap& parameters) const override;
    Rect outputRectForInput(const Rect& input, const Rect& second, double scale,
                            const ParameterMap& parameters) const override;
    QByteArray pluginIdentifier() const override;
    QString title(const ParameterMap& parameters) const override;
    void defineParameters() override;
    QString shortName() const override;
    QString effectShortName(int code) const override;
    RenderPipeline<uchar>* renderPipeline8() override;
    RenderPipeline<ushort>* renderPipeline16() override;
    bool readSettingElement(const QString& setting, const QString& shortName, ParameterMap& parameters,
                            QString& log) const override;
    void fixUpParameters(ParameterMap& parameters, const QString& shortName) const override;
    void clampToRanges(ParameterMap& parameters) const override;
    QStringList legacySettingsFolders(const QString& shortName) const override;
    QStringList shortNames() const override;
    bool hasInPreviewTool() const override { return true; }
    int effectCount() const override { return m_effects.size(); }
    QString effectDisplayName(int code) const override;

    std::shared_ptr<Filter> effectFilter(int code) const;
    int effectCodeForShortName(const QString& shortName) const;
    void defineCommonParameters();
    EffectNoticeList effectNotices(int code, const IFilterHost& host, const ParameterMap& parameters) const;

    // Ascending code.
    const QMap<std::int32_t, std::shared_ptr<Filter>>& effects() const { return m_effects; }

private:
    LustraneRenderPipeline<uchar> m_pipeline8;
    LustraneRenderPipeline<ushort> m_pipeline16;
    QMap<std::int32_t, std::shared_ptr<Filter>> m_effects;
};

} // namespace lustrane
