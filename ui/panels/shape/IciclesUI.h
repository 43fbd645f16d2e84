#pragma once

#include "ui/panels/SubFilterUI.h"

namespace lustrane {

// The controls of the Icicles effect on two pages. The icicle shape counts
// only for icicles of some length, the ice height only below a partial sheet.
class IciclesUI : public SubFilterUI {
    Q_OBJECT
public:
    explicit IciclesUI(PanelHost* window);

protected:
    PanelLayout layout() const override;
    EnableRules enableRules() const override;
};

} // namespace lustrane
