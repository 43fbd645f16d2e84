#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Glow effect on one page; nothing here is ever disabled.
class GlowUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit GlowUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
