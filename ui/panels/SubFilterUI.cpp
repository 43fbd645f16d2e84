/*
 * Turns a panel's declared layout into controls on the host's pages and keeps their enabled state
 * in step with its rules. PrepareControls goes first and fills scaledSliderSettings, which size
 * sliders read when they are made. BuildControls then walks the layout again, passes the control
 * entries to addControl and fetches the rules last. From then on OnParameterChanged works on the
 * controls recorded by key. A registry of creators by effect code decides which panel an effect
 * gets, with a placeholder page for the rest.
 */
#include "ui/panels/SubFilterUI.h"

#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/ParameterKeys.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/controls/widgets/VTRollUpControl.h"
#include "ui/panels/ControlBuilder.h"
#include "ui/panels/ControlLayoutWidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace lustrane {

// The class name comes from the object's own meta-object, so a panel needs Q_OBJECT to get its own
// context. "lustrane::BevelUI" is cut after its last colon to "BevelUI"; a name without a colon
// gives -1 + 1 = 0 and stays whole.
QString SubFilterUI::context() const {
    const QString name = QString::fromLatin1(metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QString SubFilterUI::translated(const char* text) const {
    return QCoreApplication::translate(context().toLatin1().constData(), text);
}

void SubFilterUI::PrepareControls() {
    const ControlBuilder builder(m_effect, context());
    for (const PanelItem& item : layout()) {
        // The same test as in addControl's size branch: an entry with another form never becomes a
        // scaled slider and needs no settings.
        if (item.what != PanelItem::What::Control || item.form != PanelItem::Form::Auto)
            continue;
        const ParameterSpec* row = builder.row(item.key);
        if (row && row->kind == ParameterKind::Size)
            scaledSliderSettings.emplace(item.key, builder.sizeSettings(*row, item.labelWidth));
    }
}

void SubFilterUI::BuildControls() {
    TabWidget* page = nullptr;
    VTRollUpControl* section = nullptr;
    for (const PanelItem& item : layout()) {
        switch (item.what) {
        case PanelItem::What::Page:
            page = AddPage(translated(item.title));
            // A new page closes the open section; otherwise its controls would still land in the
            // roll-up of the page before.
            section = nullptr;
            break;
        case PanelItem::What::Section:
            section = AddSection(page, translated(item.title));
            break;
        case PanelItem::What::EndSection:
            section = nullptr;
            break;
        case PanelItem::What::ScalingMode:
        case PanelItem::What::Control:
            addControl(item, page, section);
            break;
        }
    }
    m_rules = enableRules();
}

// The order of the branches matters: the scaling mode and the entries with factories are settled
// before the row's kind is looked at, so those need no table row.
void SubFilterUI::addControl(const PanelItem& item, TabWidget* page, VTRollUpControl* section) {
    const ControlBuilder builder(m_effect, context());
    const ParameterSpec* row = builder.row(item.key);
    ParameterControl* made = nullptr;
    bool scaling = false;
    if (item.what == PanelItem::What::ScalingMode) {
        made = AddScalingModeControl(item.key);
    } else if (item.form == PanelItem::Form::InPreview) {
        // A handle's widget always stands on the page, its item in the preview.
        made = m_window->AddInPreviewControl(item.makeHandle(m_window), page);
        m_controls.emplace(item.key, made);
        return;
    } else if (item.form == PanelItem::Form::Custom) {
        made = item.make(m_window);
    } else if (row && row->kind == ParameterKind::Size && item.form == PanelItem::Form::Auto) {
        std::shared_ptr<SliderScaler> scaler;
        switch (item.scaler) {
        case PanelItem::Scaler::ImageDiagonal:
            scaler = std::make_shared<ModeBasedSliderScaler>(item.key);
            break;
        case PanelItem::Scaler::SelectionEdge:
            scaler = std::make_shared<DistanceTransFormSliderScaler>(item.key);
            break;
        case PanelItem::Scaler::SelectionBounds:
            scaler = std::make_shared<SelectionBasedSliderScaler>(item.key);
            break;
        }
        // The slider and this map share one scaler object, so a panel can adjust it later through
        // scalerFor, as GlassUI does for its width. A key listed twice keeps the later scaler
        // here, while m_controls keeps both controls.
        m_scalers[item.key] = scaler;
        made = new MultiModeSliderControl(item.key, scaledSliderSettings[item.key], scaler);
        scaling = true;
    } else {
        made = builder.make(item);
    }
    // A factory may return null to show nothing; the key is then not recorded either, so the rules
    // pass over it.
    if (!made)
        return;
    m_controls.emplace(item.key, made);
    // An open section takes the control, else the page does. The item's unique flag goes in as
    // replaceExisting, so a shared entry asks the host to keep the controls already there.
    if (section)
        scaling ? m_window->AddScalingControlToRollUp(made, section, item.unique)
                : m_window->AddControlToRollUp(made, section, item.unique);
    else
        scaling ? m_window->AddScalingControl(made, page, item.unique)
                : m_window->AddControl(made, page, item.unique);
}

ParameterControl* SubFilterUI::controlFor(std::int32_t key) const {
    const auto found = m_controls.find(key);
    return found == m_controls.end() ? nullptr : found->second;
}

// Finds just the scalers made in addControl; one passed to AddRegisteredSizeSlider is not stored.
std::shared_ptr<SliderScaler> SubFilterUI::scalerFor(std::int32_t key) const {
    const auto found = m_scalers.find(key);
    return found == m_scalers.end() ? nullptr : found->second;
}

void SubFilterUI::OnParameterChanged(int key, const QVariant& value) {
    bool input = false;
    for (const EnableRule& rule : m_rules)
        input = input || rule.dependsOn == key;
    if (!input)
        return;
    // Stored before the rules are gone through, since each change works out every rule again from
    // the last values heard.
    m_ruleInputs[key] = value;
    // A control is on while every rule naming it holds, whichever input changed last.
    std::map<std::int32_t, bool> enabled;
    for (const EnableRule& rule : m_rules) {
        const auto heard = m_ruleInputs.find(rule.dependsOn);
        const bool holds = heard == m_ruleInputs.end() || rule.holds(heard->second);
        for (std::int32_t target : rule.keys) {
            // emplace leaves an existing entry alone, so the results add up over the rules. If one
            // rule naming key 5 holds and another does not, the entry goes from true to false and
            // stays there.
            auto it = enabled.emplace(target, true).first;
            it->second = it->second && holds;
        }
    }
    for (const auto& [target, on] : enabled) {
        // Covers each control of a shared key, not just one.
        const auto range = m_controls.equal_range(target);
        for (auto it = range.first; it != range.second; ++it)
            it->second->setEnabled(on);
    }
}

// Works on its own copies of both records. A label "Width" becomes "Width (pixels)" in one and
// "Width (%)" in the other.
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
    // The connection is by name because the host is known here only as a QObject. A renamed slot
    // or changed signature would still compile and fail only at run time.
    if (QObject* host = m_window ? m_window->hostObject() : nullptr)
        connect(control, SIGNAL(ValueChanged(int, QVariant)), host,
                SLOT(ShowFixedAdaptiveTipPanel(int, QVariant)));
    return control;
}

// Must run before the key's slider is made, as the settings are read at that moment.
void SubFilterUI::UpdateScaledSliderSettings(int key, SliderSettings fixed, SliderSettings adaptive) {
    scaledSliderSettings.emplace(key, MakeScalingModeSettings(std::move(fixed), std::move(adaptive)));
}

// The slider is not recorded in m_controls, so controlFor does not find it and the enable rules do
// not reach it.
MultiModeSliderControl* SubFilterUI::AddRegisteredSizeSlider(TabWidget* page, int key,
                                                             std::shared_ptr<SliderScaler> scaler) {
    if (!scaler)
        scaler = std::make_shared<ModeBasedSliderScaler>(key);
    auto* slider = new MultiModeSliderControl(key, scaledSliderSettings[key], std::move(scaler));
    m_window->AddScalingControl(slider, page, true);
    return slider;
}

// The page must exist already, so a layout needs a page entry before its first section.
VTRollUpControl* SubFilterUI::AddSection(TabWidget* page, const QString& title) {
    auto* section = new VTRollUpControl(title, 14, page);
    section->GrowContentsMargins(3);
    page->addToColumn(section);
    return section;
}

TabWidget* SubFilterUI::AddPage(const QString& title) {
    return m_window->AddTabPage(title, container);
}

PlaceholderUI::PlaceholderUI(PanelHost* owner, std::int32_t code) : SubFilterUI(owner, code), m_code(code) {}

QString PlaceholderUI::placeholderText(const QString& effectName) {
    return QCoreApplication::translate(
               "SubFilterUI", "The controls of %1 come in a later version; choose one of its presets "
                              "on the left.")
        .arg(effectName);
}

// Replaces the layout walk entirely and sets no rules, so later parameter changes do nothing here.
// A code that is not registered leaves the effect's name empty in the text.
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

namespace {

// Panels register from initializers of namespace-scope constants in other files, whose order is
// not fixed. A static inside the function is built on first use, so the map exists whichever runs
// first.
std::map<std::int32_t, EffectPanelCreator>& panelCreators() {
    static std::map<std::int32_t, EffectPanelCreator> creators;
    return creators;
}

} // namespace

// The result is there so that a constant's initializer can make the call. Registering a code again
// replaces its creator.
bool registerEffectPanel(std::int32_t code, EffectPanelCreator creator) {
    panelCreators()[code] = creator;
    return true;
}

bool hasEffectPanel(std::int32_t code) {
    return panelCreators().count(code) > 0;
}

// Lists the registered effects, not the registered creators, so it includes effects that get the
// placeholder.
std::vector<std::int32_t> effectPanelCodes() {
    std::vector<std::int32_t> codes;
    for (const EffectIdentity& identity : registeredEffects())
        codes.push_back(identity.code);
    return codes;
}

// Never returns null for want of a creator: an unknown code gets a placeholder too.
std::shared_ptr<SubFilterUI> createEffectPanel(PanelHost* owner, std::int32_t code) {
    const auto found = panelCreators().find(code);
    if (found != panelCreators().end())
        return found->second(owner);
    return std::make_shared<PlaceholderUI>(owner, code);
}

} // namespace lustrane
