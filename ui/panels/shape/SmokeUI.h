#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Smoke effect on two pages; nothing here is ever disabled.
class SmokeUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit SmokeUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
