#pragma once

#include <QString>

namespace lustrane {

// The modal dialog that lists the failures of a render run, over the
// application's active window.
class RenderErrorDialog {
public:
    static void show(const QString& errors);

    // Makes render runs report their failures through it.
    static void install();
};

} // namespace lustrane
