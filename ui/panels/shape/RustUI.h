#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Rust effect on one page. A seamless tile has no room for
// streaks to run off, so the streak controls count only while streaks are drawn
// and the tile is off.
class RustUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit RustUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
