#include "ui/panels/BevelUI.h"

#include "filter/ParameterKeys.h"
#include "ui/controls/RadioGroupControl.h"

#include <QCoreApplication>

namespace lustrane {

void BevelUI::BuildControls() {
    TabWidget* page = AddPage(QCoreApplication::translate("BevelUI", "Basic"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), page, false);
}

} // namespace lustrane
