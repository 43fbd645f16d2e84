#pragma once

#include "ui/panels/PanelHost.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;

namespace lustrane {

class ControlLayoutWidget;

// The base of the effect panels: builds one effect's controls into its pane
// through the owner window.
class SubFilterUI : public QObject {
    Q_OBJECT
public:
    explicit SubFilterUI(PanelHost* owner) : m_owner(owner) {}

    PanelHost* owner() const { return m_owner; }
    ControlLayoutWidget* pageOwner = nullptr;

    virtual void PrepareControls() {}
    virtual void BuildControls() = 0;
    virtual void OnParameterChanged(int key, const QVariant& value) {
        Q_UNUSED(key);
        Q_UNUSED(value);
    }

private:
    PanelHost* m_owner;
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
