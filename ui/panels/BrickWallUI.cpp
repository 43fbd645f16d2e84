#include "ui/panels/BrickWallUI.h"

#include "filter/ParameterKeys.h"
#include "ui/controls/RadioGroupControl.h"

#include <QCoreApplication>

namespace lustrane {

void BrickWallUI::BuildControls() {
    TabWidget* page = AddPage(QCoreApplication::translate("BrickWallUI", "Basic"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), page, false);
}

} // namespace lustrane
