#pragma once

#include <QObject>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace lustrane {

class FilterSwitchControl;
class FilterWindow;
class SubFilterUI;

// The product's effects in the window: one panel per effect, the switcher that chooses
// among them, and what follows the session's changes: the parameter page and the presets of
// the chosen effect, its notice, the setting's name, and each panel hearing its own keys.
class EffectSwitch : public QObject {
    Q_OBJECT
public:
    using Panels = std::map<std::int32_t, std::shared_ptr<SubFilterUI>>;

    explicit EffectSwitch(FilterWindow& window);
    ~EffectSwitch() override;

    // Every panel on a parameter pane of its own; the current effect's pane is shown.
    void buildPanels();
    // The "Effect" section with the switcher, for the top of the settings pane.
    QWidget* buildSection();
    const Panels& panels() const { return m_panels; }
    FilterSwitchControl* switchControl() const { return m_switch; }
    bool cannotRender() const { return m_cannotRender; }

    // A change the session said, or a value it pushed into the controls.
    void changed(int key, const QVariant& value);
    // F5: the chosen effect's defaults, under the name "Factory Default".
    void loadNeutralSettings();
    // The opening setting is in Fixed Scaling Mode: the size controls follow it.
    void startSettingLoaded();
    void showScalingTip(int key, const QVariant& value);

    static QString cannotRenderText(const QString& effectName);
    static QString fixedScalingTip();

private:
    void effectChosen(int code);
    void showEffectNotice(int code);
    void tellPanels(int key, const QVariant& value);

    FilterWindow& m_window;
    Panels m_panels;
    // The panels that show each key, made on the first change.
    std::map<std::int32_t, std::vector<SubFilterUI*>> m_panelsOfKey;
    FilterSwitchControl* m_switch = nullptr;
    bool m_cannotRender = false;
};

} // namespace lustrane
