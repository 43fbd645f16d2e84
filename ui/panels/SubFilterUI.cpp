#include "ui/panels/SubFilterUI.h"

#include "filter/EffectFilterFactory.h"
#include "ui/panels/ControlLayoutWidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace lustrane {

namespace {

constexpr std::int32_t fourCC(const char (&c)[5]) {
    return (std::int32_t(c[0]) << 24) | (std::int32_t(c[1]) << 16) | (std::int32_t(c[2]) << 8) |
           std::int32_t(c[3]);
}

} // namespace

PlaceholderUI::PlaceholderUI(PanelHost* owner, std::int32_t code) : SubFilterUI(owner), m_code(code) {}

QString PlaceholderUI::placeholderText(const QString& effectName) {
    return QCoreApplication::translate(
               "SubFilterUI", "The controls of %1 come in a later version; choose one of its presets "
                              "on the left.")
        .arg(effectName);
}

void PlaceholderUI::BuildControls() {
    TabWidget* page = owner()->AddTabPage(QCoreApplication::translate("SubFilterUI", "Basic"), pageOwner);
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
    // The real panels replace these one effect at a time.
    return std::make_shared<PlaceholderUI>(owner, code);
}

} // namespace lustrane
