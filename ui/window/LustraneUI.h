#pragma once

#include "ui/window/FilterWindow.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace lustrane {

class FilterSwitchControl;
class SubFilterUI;

// The product's window: the effect switch, both presets trees and one panel per effect.
class LustraneUI : public FilterWindow {
    Q_OBJECT
public:
    explicit LustraneUI(QWidget* parent = nullptr);
    ~LustraneUI() override;

    FilterSwitchControl* effectSwitch() const { return m_effectSwitch; }
    const std::map<std::int32_t, std::shared_ptr<SubFilterUI>>& effectPanels() const {
        return m_effectPanels;
    }
    // The effect of the current map cannot render in this build: OK is off.
    bool effectCannotRender() const { return m_cannotRender; }
    static QString cannotRenderText(const QString& effectName);
    static QString fixedScalingTip();

signals:
    void ScalingModeChanged(int newScaling);
    void FilterModeChanged(int newMode);

public slots:
    void ShowFixedAdaptiveTipPanel(int key, QVariant value);
    void LoadNeutralSettings() override;

protected:
    void BuildEffectPanels() override;
    void BuildSettingsPane() override;
    void HandleParameterChange(int key, const QVariant& value) override;
    void LoadStartSetting() override;
    void ManageinPreviewModeButtonStates() override;
    void ManageinPreviewControlVisibility() override;
    // The form with the output-layer choice; filled once more now that it is complete.
    PreferencesDialog* CreatePreferencesDialog() override;

private:
    void BuildPresetTrees(QTabWidget* tabs, QAction* deletePreset);
    void showEffectNotice(int code);
    void tellPanels(int key, const QVariant& value);

    std::map<std::int32_t, std::shared_ptr<SubFilterUI>> m_effectPanels;
    // The panels that show each key, made on the first change.
    std::map<std::int32_t, std::vector<SubFilterUI*>> m_panelsOfKey;
    FilterSwitchControl* m_effectSwitch = nullptr;
    bool m_cannotRender = false;
    // The effect the in-preview tool was last set up for: entering another one selects the tool.
    int m_toolEffect = 0;
};

} // namespace lustrane
