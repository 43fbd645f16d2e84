#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Squint effect: only the two parameters it draws with;
// the others travel with the settings without a control.
class SquintUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit SquintUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
};

} // namespace lustrane
