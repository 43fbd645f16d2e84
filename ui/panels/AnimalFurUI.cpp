#include "ui/panels/AnimalFurUI.h"

#include "filter/ParameterKeys.h"
#include "ui/controls/RadioGroupControl.h"

#include <QCoreApplication>

namespace lustrane {

void AnimalFurUI::BuildControls() {
    TabWidget* page = AddPage(QCoreApplication::translate("AnimalFurUI", "Pattern"));
    window()->AddControl(AddScalingModeControl(keys::ScalingMode), page, false);
}

} // namespace lustrane
