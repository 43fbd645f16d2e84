/*
 * Turns loosely typed QVariant values into strict ints, doubles and bools, reports unreadable ones
 * by signal, and hands a context down a tree of controls.
 */
#include "ui/controls/widgets/ParameterControl.h"


#include <cmath>

namespace lustrane {

void ParameterControl::reportUnreadable(int key, const QVariant& value) {
    emit UnreadableValuePushed(key, value.toString());
}

namespace {
bool isText(const QVariant& value) {
    return value.userType() == QMetaType::QString || value.userType() == QMetaType::QByteArray;
}
} // namespace

// Text must be a whole number, so "2.7" fails, while a floating value is rounded with halves going
// up: 2.5 gives 3 and -2.5 gives -2.
bool readPushedInt(const QVariant& value, int& out) {
    bool ok = false;
    if (isText(value)) {
        out = value.toString().trimmed().toInt(&ok);
        return ok;
    }
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return false;
        out = int(std::floor(d + 0.5));
        return true;
    }
    out = value.toInt(&ok);
    return ok;
}

bool readPushedDouble(const QVariant& value, double& out) {
    bool ok = false;
    out = isText(value) ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    // Text such as "inf" can parse and still counts as unreadable; out is then 0.
    if (!ok || !std::isfinite(out)) {
        out = 0.0;
        return false;
    }
    return true;
}

bool readPushedBool(const QVariant& value, bool& out) {
    if (value.userType() == QMetaType::Bool) {
        out = value.toBool();
        return true;
    }
    if (isText(value)) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1")) {
            out = true;
            return true;
        }
        if (t == QLatin1String("false") || t == QLatin1String("0")) {
            out = false;
            return true;
        }
        out = false;
        return false;
    }
    int n = 0;
    // Other types pass through the integer rounding first, so 0.4 becomes 0 and reads as false.
    if (readPushedInt(value, n)) {
        out = n != 0;
        return true;
    }
    out = false;
    return false;
}

void ParameterControl::attach(const ControlContext& context) {
    takeContext(context);
    // The search is recursive and already finds nested controls, so takeContext is enough; attach
    // would search their subtrees again.
    for (ParameterControl* inner : findChildren<ParameterControl*>())
        inner->takeContext(context);
}

} // namespace lustrane
