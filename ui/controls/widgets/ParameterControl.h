#pragma once

#include "ui/controls/widgets/ControlContext.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

namespace lustrane {

// The base of every widget that edits effect parameters. The window pushes each value of
// its parameter map in by SetValueWithKey (a control shows its own keys and ignores the
// rest, emitting nothing); a control reports each user edit by ValueChanged and, in a
// signal AddUndoStep() that every concrete class declares itself, the end of the gesture.
class ParameterControl : public QWidget {
    Q_OBJECT

public:
    explicit ParameterControl(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual QVector<int> GetKeys() = 0;

    // The window (or the control's maker) hands over the picture's host and the filter
    // service once the control is made; the controls inside it take the same.
    void attach(const ControlContext& context);
    const ControlContext& context() const { return m_context; }

public slots:
    virtual void SetValueWithKey(int key, QVariant value) = 0;

signals:
    void ValueChanged(int key, QVariant val);
    // A pushed value of one of this control's keys that it cannot read: the control shows
    // its fallback and emits nothing else, so the window can tell the user. Once per push.
    void UnreadableValuePushed(int key, QString text);

protected:
    void reportUnreadable(int key, const QVariant& value);
    // A control that reads the picture when it gets its context does so here.
    virtual void takeContext(const ControlContext& context) { m_context = context; }

    ControlContext m_context;
};

// Strict readings of a pushed value; false when it does not hold one.
bool readPushedInt(const QVariant& value, int& out);
bool readPushedDouble(const QVariant& value, double& out);
bool readPushedBool(const QVariant& value, bool& out);

} // namespace lustrane
