#pragma once

#include "ui/controls/SliderControl.h"
#include "ui/panels/PanelHost.h"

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
class RadioGroupControl;
class SliderScaler;
class TabWidget;
class VTRollUpControl;

// A size slider's settings by scaling mode ('FSfx' pixels, 'FSad' percent).
using ScalingModeSettings = std::map<int, SliderSettings>;

// One mode's range of a size slider: midpointValue sits at midpointPosition of the travel.
struct SizeRange {
    double minimum = 0.0;
    double maximum = 100.0;
    double midpointPosition = 0.0;
    double midpointValue = 0.0;
    double step = 1.0;
};

// The base of the effect panels: builds one effect's controls into its pane through
// the window, and enables or disables them as the window hands it every change.
// A panel never holds parameter values itself.
class SubFilterUI : public QObject {
    Q_OBJECT
public:
    explicit SubFilterUI(PanelHost* window) : m_window(window) {}

    PanelHost* window() const { return m_window; }
    // The pane that takes the pages; the window sets it just before PrepareControls.
    ControlLayoutWidget* container = nullptr;
    // Per-mode settings of the size sliders, registered ahead of building.
    std::map<int, ScalingModeSettings> scaledSliderSettings;

    virtual void BuildControls() = 0;
    // Every change of every effect arrives here; a panel ignores keys not its own.
    virtual void OnParameterChanged(int key, const QVariant& value);
    virtual void PrepareControls() {}

    // The labels get their unit and the tooltips the mode sentence in bold above them.
    static ScalingModeSettings MakeScalingModeSettings(SliderSettings fixed, SliderSettings adaptive);
    // The "Scaling Mode" radio pair, always for 'FSmo'; the panel places it itself.
    RadioGroupControl* AddScalingModeControl(int key);
    // A key already registered keeps its first settings.
    void UpdateScaledSliderSettings(int key, SliderSettings fixed, SliderSettings adaptive);
    // Both modes of a size slider share label and tooltip and show doubles, label above.
    static ScalingModeSettings MakeSizeSettings(const QString& label, const QString& tooltip,
                                                const SizeRange& fixed, const SizeRange& adaptive);
    void RegisterSizeSettings(int key, const QString& label, const QString& tooltip, const SizeRange& fixed,
                              const SizeRange& adaptive);

protected:
    // The standard size slider on a page (unique), converting through the image diagonal
    // unless given another scaler. A key never registered gets the default settings in both modes.
    MultiModeSliderControl* AddSizeSlider(TabWidget* page, int key, const ScalingModeSettings& settings,
                                          std::shared_ptr<SliderScaler> scaler = nullptr);
    MultiModeSliderControl* AddRegisteredSizeSlider(TabWidget* page, int key,
                                                    std::shared_ptr<SliderScaler> scaler = nullptr);
    // A titled section appended to the page's column.
    VTRollUpControl* AddSection(TabWidget* page, const QString& title);
    TabWidget* AddPage(const QString& title);

private:
    PanelHost* m_window;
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

// The 33 effects, in the order their panels are made (shape effects first).
const std::vector<std::int32_t>& effectPanelCodes();

// The panel for the effect: its real panel where one exists, else the placeholder.
std::shared_ptr<SubFilterUI> createEffectPanel(PanelHost* owner, std::int32_t code);

} // namespace lustrane
