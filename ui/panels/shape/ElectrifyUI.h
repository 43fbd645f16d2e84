#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Electrify effect on two pages; nothing here is ever disabled.
class ElectrifyUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit ElectrifyUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
