#pragma once

#include "filter/IGeneralFilter.h"

#include <QObject>
#include <QSize>

#include <memory>

namespace lustrane {

class Filter;
class IFilterHost;

// The one object through which the application reaches the filter: it holds
// the umbrella filter and the current setting, applies settings and presets
// to it and knows where settings live on disk.
class GeneralFilter : public QObject, public IGeneralFilter {
    Q_OBJECT
    Q_INTERFACES(lustrane::IGeneralFilter)

public:
    ~GeneralFilter() override;

    int loadSetting(const ParameterMap& setting) override;
    int loadSettingByName(bool factory, const QString& category, const QString& name) override;
    ParameterMap savableParameters() const override;
    int parseSettingXml(ParameterMap& parameters, const QString& xml) const override;
    QString newLayerName() const override;
    QString pluginIdentifier() const override;
    QString title() const override;
    QString factorySettingsFolder() const override;
    QString userSettingsFolder() const override;
    int reservedForward1() const override;
    int reservedForward3() const override;
    bool supportsCMYK() const override;
    int reservedForward4() const override;
    std::pair<int, int> reservedForward10() const override;
    int reservedForward2() const override;
    bool requiresShape() const override;
    int outputLayerMode() const override;

    // Applies a complete setting, or reads the preset file that a reference
    // (exactly 'SEca', 'SEus', 'SEna' and one more key) names.
    virtual int loadNamedSetting(const ParameterMap& setting);
    virtual QSize outputSize() const;

    std::shared_ptr<Filter> filter() const { return m_filter; }
    ParameterMap& currentParameters() { return m_currentParameters; }
    const ParameterMap& currentParameters() const { return m_currentParameters; }
    IFilterHost* hostAdapter() const { return m_hostAdapter; }

    // The path of a preset in a settings folder; never outside that folder.
    QString presetPath(const QString& folder, const QString& category, const QString& name) const;

signals:
    void newSettingLoaded();

private:
    explicit GeneralFilter(IFilterHost* host);
    friend IGeneralFilter* createGeneralFilter(IFilterHost* host, int kind);

    std::shared_ptr<Filter> m_filter;
    ParameterMap m_currentParameters;
    IFilterHost* m_hostAdapter = nullptr;
};

// Null when the filter could not be made; never throws.
IGeneralFilter* createGeneralFilter(IFilterHost* host, int kind);
void destroyGeneralFilter(IGeneralFilter* generalFilter);

// The service object between its creation and its destruction, else null.
GeneralFilter* currentGeneralFilter();

} // namespace lustrane
