#pragma once

#include <QMultiMap>
#include <QObject>
#include <QVariant>

namespace lustrane {

class FilterWindow;
class ParameterControl;
class ParameterSession;

// Every parameter control of the window under its keys. A registered control hears every
// value the window pushes; its edits and its undo requests go to the session. The controls
// belong to their pages and live as long as the window; one that goes is forgotten.
class ControlRegistry : public QObject {
public:
    ControlRegistry(FilterWindow* window, ParameterSession* session) : m_window(window), m_session(session) {}

    // unique: the control takes the place of the first one under each of its keys (or is
    // added); otherwise it joins those already there.
    void add(ParameterControl* control, bool unique);
    // Controls that share a key show the same value: each of them gets every change of it.
    void keepInStep(int key, const QVariant& value) const;
    const QMultiMap<int, ParameterControl*>& byKey() const { return m_byKey; }

private:
    void forget(QObject* control);

    FilterWindow* m_window;
    ParameterSession* m_session;
    QMultiMap<int, ParameterControl*> m_byKey;
};

} // namespace lustrane
