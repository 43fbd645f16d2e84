#pragma once

#include "ui/controls/SliderControl.h"
#include "ui/panels/PanelHost.h"
#include "ui/panels/PanelLayout.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QLabel;

namespace lustrane {

class ControlLayoutWidget;
class MultiModeSliderControl;
class ParameterControl;
class RadioGroupControl;
class SliderScaler;
class TabWidget;
class VTRollUpControl;

// A size slider's settings by scaling mode ('FSfx' pixels, 'FSad' percent).
using ScalingModeSettings = std::map<int, SliderSettings>;

// The base of the effect panels. A panel states its layout (pages, sections,
// the keys in order, special controls) and its enable rules; the base builds
// each control from the key's row in the effect's parameter table, places it
// through the window and enables or disables it as the window hands it every
// change. A panel never holds parameter values itself.
class SubFilterUI : public QObject {
    Q_OBJECT
public:
    explicit SubFilterUI(PanelHost* window, std::int32_t effect = 0) : m_window(window), m_effect(effect) {}

    PanelHost* window() const { return m_window; }
    std::int32_t effectCode() const { return m_effect; }
    // The pane that takes the pages; the window sets it just before PrepareControls.
    ControlLayoutWidget* container = nullptr;
    // Per-mode settings of the size sliders, registered ahead of building.
    std::map<int, ScalingModeSettings> scaledSliderSettings;

    // Registers the per-mode settings of the layout's size sliders from their rows.
    virtual void PrepareControls();
    // Builds the layout's pages and controls into the container.
    virtual void BuildControls();
    // Every change of every effect arrives here; only the keys of the rules count.
    virtual void OnParameterChanged(int key, const QVariant& value);

    // The control this panel made for the key (the first, for a shared key), or null.
    ParameterControl* controlFor(std::int32_t key) const;
    // The scaler of the key's size slider, or null.
    std::shared_ptr<SliderScaler> scalerFor(std::int32_t key) const;

    // The labels get their unit and the tooltips the mode sentence in bold above them.
    static ScalingModeSettings MakeScalingModeSettings(SliderSettings fixed, SliderSettings adaptive);
    // The "Scaling Mode" radio pair, always for 'FSmo'; the panel places it itself.
    RadioGroupControl* AddScalingModeControl(int key);
    // A key already registered keeps its first settings.
    void UpdateScaledSliderSettings(int key, SliderSettings fixed, SliderSettings adaptive);

protected:
    virtual PanelLayout layout() const { return {}; }
    virtual EnableRules enableRules() const { return {}; }

    // A size slider from the key's registered settings (the default record in both
    // modes for a key never registered), converting through the image diagonal
    // unless given another scaler.
    MultiModeSliderControl* AddRegisteredSizeSlider(TabWidget* page, int key,
                                                    std::shared_ptr<SliderScaler> scaler = nullptr);
    // A titled section appended to the page's column.
    VTRollUpControl* AddSection(TabWidget* page, const QString& title);
    TabWidget* AddPage(const QString& title);
    // The panel's own translation context ("BevelUI").
    QString context() const;
    QString translated(const char* text) const;

private:
    void addControl(const PanelItem& item, TabWidget* page, VTRollUpControl* section);
    void applyRules(const EnableRules& rules);

    PanelHost* m_window;
    std::int32_t m_effect;
    std::multimap<std::int32_t, ParameterControl*> m_controls;
    std::map<std::int32_t, std::shared_ptr<SliderScaler>> m_scalers;
    EnableRules m_rules;
    // The last value heard of each key a rule depends on.
    std::map<std::int32_t, QVariant> m_ruleInputs;
};

// The page of an effect whose controls are not built yet: a line that sends
// the user to its presets, which render as usual.
class PlaceholderUI : public SubFilterUI {
    Q_OBJECT
public:
    PlaceholderUI(PanelHost* owner, std::int32_t code);

    std::int32_t code() const { return m_code; }
    static QString placeholderText(const QString& effectName);
    void BuildControls() override;
    QLabel* label() const { return m_label; }

private:
    std::int32_t m_code;
    QLabel* m_label = nullptr;
};

// The registered effects, in the order their panels are made (shape effects first).
std::vector<std::int32_t> effectPanelCodes();

using EffectPanelCreator = std::shared_ptr<SubFilterUI> (*)(PanelHost* owner);
// A panel registers beside its class:
//   const bool registered = registerEffectPanel<BrickWallUI>(BrickWallFilter::kCode);
bool registerEffectPanel(std::int32_t code, EffectPanelCreator creator);
template <class Panel> bool registerEffectPanel(std::int32_t code) {
    return registerEffectPanel(code, [](PanelHost* owner) -> std::shared_ptr<SubFilterUI> {
        return std::make_shared<Panel>(owner);
    });
}
// Whether a panel of its own is registered for the effect.
bool hasEffectPanel(std::int32_t code);

// The panel for the effect: its registered panel, else the placeholder.
std::shared_ptr<SubFilterUI> createEffectPanel(PanelHost* owner, std::int32_t code);

} // namespace lustrane
