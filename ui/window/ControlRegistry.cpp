#include "ui/window/ControlRegistry.h"

#include "ui/controls/ParameterControl.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/ParameterSession.h"

namespace lustrane {

void ControlRegistry::add(ParameterControl* control, bool unique) {
    QObject::connect(m_window, &FilterWindow::CurrentParametersChanged, control,
                     &ParameterControl::SetValueWithKey);
    QObject::connect(control, &ParameterControl::ValueChanged, m_session, &ParameterSession::change);
    QObject::connect(control, &ParameterControl::UnreadableValuePushed, m_window,
                     &FilterWindow::ReportUnreadableValue);
    // Every concrete control declares its own AddUndoStep().
    if (control->metaObject()->indexOfSignal("AddUndoStep()") >= 0)
        QObject::connect(control, SIGNAL(AddUndoStep()), m_session, SLOT(addStep()));
    for (int key : control->GetKeys()) {
        const auto it = unique ? m_byKey.find(key) : m_byKey.end();
        if (it != m_byKey.end())
            it.value() = control;
        else
            m_byKey.insert(key, control);
    }
}

void ControlRegistry::keepInStep(int key, const QVariant& value) const {
    if (m_byKey.count(key) < 2)
        return;
    // Most recently registered first, the reporting control included.
    const QList<ParameterControl*> controls = m_byKey.values(key);
    for (ParameterControl* control : controls)
        control->SetValueWithKey(key, value);
}

} // namespace lustrane
