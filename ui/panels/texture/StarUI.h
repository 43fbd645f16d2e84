#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Star effect; its centre, orientation and size are handles in the preview.
class StarUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit StarUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
