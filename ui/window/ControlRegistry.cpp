/*
 * Connects parameter controls to the window and the session, and records which controls serve each
 * key. add() does the wiring, keepInStep() passes a value to controls sharing a key, and forget()
 * drops a control once it is destroyed.
 */
#include "ui/window/ControlRegistry.h"

#include "ui/controls/widgets/ParameterControl.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/ParameterSession.h"

namespace lustrane {

void ControlRegistry::add(ParameterControl* control, bool unique) {
    connect(m_window, &FilterWindow::CurrentParametersChanged, control, &ParameterControl::SetValueWithKey);
    connect(control, &ParameterControl::ValueChanged, m_session, &ParameterSession::change);
    connect(control, &ParameterControl::UnreadableValuePushed, m_window,
            &FilterWindow::ReportUnreadableValue);
    // Every concrete control declares its own AddUndoStep().
    if (control->metaObject()->indexOfSignal("AddUndoStep()") >= 0)
        connect(control, SIGNAL(AddUndoStep()), m_session, SLOT(addStep()));
    connect(control, &QObject::destroyed, this, &ControlRegistry::forget);
    for (int key : control->GetKeys()) {
        // With unique, the control takes over an existing entry for the key; otherwise it is added
        // beside it.
        const auto it = unique ? m_byKey.find(key) : m_byKey.end();
        if (it != m_byKey.end())
            it.value() = control;
        else
            m_byKey.insert(key, control);
    }
}

// Runs from the destroyed signal, when the control is already partly torn down, so only its
// address is compared.
void ControlRegistry::forget(QObject* control) {
    auto it = m_byKey.begin();
    while (it != m_byKey.end()) {
        if (it.value() == control)
            it = m_byKey.erase(it);
        else
            ++it;
    }
}

void ControlRegistry::keepInStep(int key, const QVariant& value) const {
    // A key with a single control has no other to update.
    if (m_byKey.count(key) < 2)
        return;
    // Most recently registered first, the reporting control included.
    const QList<ParameterControl*> controls = m_byKey.values(key);
    for (ParameterControl* control : controls)
        control->SetValueWithKey(key, value);
}

} // namespace lustrane
