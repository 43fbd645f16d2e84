#include "ui/panels/SubFilterUI.h"

#include "filter/EffectFilterFactory.h"
#include "filter/ParameterKeys.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/SliderScaler.h"
#include "ui/controls/VTRollUpControl.h"
#include "ui/panels/AnimalFurUI.h"
#include "ui/panels/BacklightUI.h"
#include "ui/panels/BevelUI.h"
#include "ui/panels/BrickWallUI.h"
#include "ui/panels/ControlLayoutWidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace lustrane {

void SubFilterUI::OnParameterChanged(int key, const QVariant& value) {
    Q_UNUSED(key);
    Q_UNUSED(value);
}

ScalingModeSettings SubFilterUI::MakeScalingModeSettings(SliderSettings fixed, SliderSettings adaptive) {
    const auto explained = [](const QString& sentence, const QString& tooltip) {
        return QStringLiteral("<b>") + sentence + QCoreApplication::translate("SubFilterUI", ".</b><br>") +
               tooltip;
    };
    fixed.label += QCoreApplication::translate("SubFilterUI", " (pixels)");
    fixed.tooltip = explained(
        QCoreApplication::translate("SubFilterUI", "Fixed Mode: Size of the effect is expressed in pixels"),
        fixed.tooltip);
    adaptive.label += QCoreApplication::translate("SubFilterUI", " (%)");
    adaptive.tooltip =
        explained(QCoreApplication::translate(
                      "SubFilterUI", "Adaptive Mode: Size of the effect is relative to the image size"),
                  adaptive.tooltip);
    ScalingModeSettings settings;
    settings[codes::FixedScaling] = fixed;
    settings[codes::AdaptiveScaling] = adaptive;
    return settings;
}

RadioGroupControl* SubFilterUI::AddScalingModeControl(int key) {
    Q_UNUSED(key); // every panel's control edits the one shared scaling mode
    auto* control = new RadioGroupControl(
        keys::ScalingMode, QCoreApplication::translate("SubFilterUI", "Scaling Mode"),
        QCoreApplication::translate("SubFilterUI",
                                    "Specify the effect size based on the image size or in pixels"),
        2, 1);
    control->AddButton(codes::AdaptiveScaling, QCoreApplication::translate("SubFilterUI", "Adaptive"),
                       QCoreApplication::translate(
                           "SubFilterUI", "Adaptive Mode: Size of the effect is relative to the image size"));
    control->AddButton(
        codes::FixedScaling, QCoreApplication::translate("SubFilterUI", "Fixed"),
        QCoreApplication::translate("SubFilterUI", "Fixed Mode: Size of the effect is expressed in pixels"));
    if (QObject* host = m_window ? m_window->hostObject() : nullptr)
        connect(control, SIGNAL(ValueChanged(int, QVariant)), host,
                SLOT(ShowFixedAdaptiveTipPanel(int, QVariant)));
    return control;
}

void SubFilterUI::UpdateScaledSliderSettings(int key, SliderSettings fixed, SliderSettings adaptive) {
    scaledSliderSettings.emplace(key, MakeScalingModeSettings(std::move(fixed), std::move(adaptive)));
}

namespace {

SliderSettings sizeRecord(const QString& label, const QString& tooltip, const SizeRange& range) {
    return SliderSettings(label, tooltip, range.minimum, range.maximum, range.midpointPosition,
                          range.midpointValue, range.step, false, 0);
}

} // namespace

ScalingModeSettings SubFilterUI::MakeSizeSettings(const QString& label, const QString& tooltip,
                                                  const SizeRange& fixed, const SizeRange& adaptive) {
    return MakeScalingModeSettings(sizeRecord(label, tooltip, fixed), sizeRecord(label, tooltip, adaptive));
}

void SubFilterUI::RegisterSizeSettings(int key, const QString& label, const QString& tooltip,
                                       const SizeRange& fixed, const SizeRange& adaptive) {
    UpdateScaledSliderSettings(key, sizeRecord(label, tooltip, fixed), sizeRecord(label, tooltip, adaptive));
}

MultiModeSliderControl* SubFilterUI::AddSizeSlider(TabWidget* page, int key,
                                                   const ScalingModeSettings& settings,
                                                   std::shared_ptr<SliderScaler> scaler) {
    if (!scaler)
        scaler = std::make_shared<ModeBasedSliderScaler>(key);
    auto* slider = new MultiModeSliderControl(key, settings, std::move(scaler));
    m_window->AddScalingControl(slider, page, true);
    return slider;
}

MultiModeSliderControl* SubFilterUI::AddRegisteredSizeSlider(TabWidget* page, int key,
                                                             std::shared_ptr<SliderScaler> scaler) {
    return AddSizeSlider(page, key, scaledSliderSettings[key], std::move(scaler));
}

VTRollUpControl* SubFilterUI::AddSection(TabWidget* page, const QString& title) {
    auto* section = new VTRollUpControl(title, 14, page);
    section->GrowContentsMargins(3);
    page->addToColumn(section);
    return section;
}

TabWidget* SubFilterUI::AddPage(const QString& title) {
    return m_window->AddTabPage(title, container);
}

PlaceholderUI::PlaceholderUI(PanelHost* owner, std::int32_t code) : SubFilterUI(owner), m_code(code) {}

QString PlaceholderUI::placeholderText(const QString& effectName) {
    return QCoreApplication::translate(
               "SubFilterUI", "The controls of %1 come in a later version; choose one of its presets "
                              "on the left.")
        .arg(effectName);
}

void PlaceholderUI::BuildControls() {
    TabWidget* page = AddPage(QCoreApplication::translate("SubFilterUI", "Basic"));
    const EffectIdentity* identity = registeredEffect(m_code);
    const QString name = identity ? QCoreApplication::translate("QObject", identity->displayName) : QString();
    m_label = new QLabel(placeholderText(name));
    m_label->setObjectName(QStringLiteral("placeholderText"));
    m_label->setWordWrap(true);
    m_label->setMargin(8);
    m_label->setFixedWidth(260);
    page->addToColumn(m_label);
}

const std::vector<std::int32_t>& effectPanelCodes() {
    static const std::vector<std::int32_t> codes = {
        fourCC("lubL"), fourCC("lubV"), fourCC("lucR"), fourCC("lucO"), fourCC("ludR"), fourCC("lueL"),
        fourCC("lueX"), fourCC("lufI"), fourCC("lugS"), fourCC("lugL"), fourCC("luiC"), fourCC("lumT"),
        fourCC("lurU"), fourCC("lusH"), fourCC("lusM"), fourCC("lusD"), fourCC("lufU"), fourCC("lubW"),
        fourCC("lubM"), fourCC("lucL"), fourCC("lumE"), fourCC("luLi"), fourCC("lumA"), fourCC("lurS"),
        fourCC("lurI"), fourCC("lusQ"), fourCC("lusW"), fourCC("lusT"), fourCC("lusL"), fourCC("lutN"),
        fourCC("luwD"), fourCC("luwE"), fourCC("luwO")};
    return codes;
}

std::shared_ptr<SubFilterUI> createEffectPanel(PanelHost* owner, std::int32_t code) {
    // The real panels replace the placeholder one effect at a time.
    switch (code) {
    case fourCC("lufU"):
        return std::make_shared<AnimalFurUI>(owner);
    case fourCC("lubL"):
        return std::make_shared<BacklightUI>(owner);
    case fourCC("lubV"):
        return std::make_shared<BevelUI>(owner);
    case fourCC("lubW"):
        return std::make_shared<BrickWallUI>(owner);
    default:
        return std::make_shared<PlaceholderUI>(owner, code);
    }
}

} // namespace lustrane
