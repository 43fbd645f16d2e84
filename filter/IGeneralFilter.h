#pragma once

#include "filter/ParameterMap.h"

#include <QObject>
#include <QString>

#include <utility>

namespace lustrane {

// The filter service as the rest of the application sees it. Status results
// are 0 for success and -1 for failure.
class IGeneralFilter {
public:
    virtual ~IGeneralFilter() = default;

    // Applies a setting (or loads the preset it refers to); emits
    // newSettingLoaded on success.
    virtual int loadSetting(const ParameterMap& setting) = 0;
    virtual int loadSettingByName(bool factory, const QString& category, const QString& name) = 0;
    // The current map reduced to what a preset stores.
    virtual ParameterMap savableParameters() const = 0;
    // -1 when the text is not a preset that can be read.
    virtual int parseSettingXml(ParameterMap& parameters, const QString& xml) const = 0;
    virtual QString newLayerName() const = 0;
    virtual QString pluginIdentifier() const = 0;
    virtual QString title() const = 0;
    virtual QString factorySettingsFolder() const = 0;
    virtual QString userSettingsFolder() const = 0;
    virtual int reservedForward1() const = 0;
    virtual int reservedForward3() const = 0;
    virtual bool supportsCMYK() const = 0;
    virtual int reservedForward4() const = 0;
    virtual std::pair<int, int> reservedForward10() const = 0;
    virtual int reservedForward2() const = 0;
    virtual bool requiresShape() const = 0;
    virtual int outputLayerMode() const = 0;
};

} // namespace lustrane

#define LUSTRANE_IGENERALFILTER_IID "lustrane.IGeneralFilter"
Q_DECLARE_INTERFACE(lustrane::IGeneralFilter, LUSTRANE_IGENERALFILTER_IID)
