#pragma once

#include "ui/controls/widgets/ControlContext.h"

#include <QString>

class QObject;

namespace lustrane {

class ControlLayoutWidget;
class InPreviewParameterControl;
class ParameterControl;
class TabWidget;
class VTRollUpControl;

// What an effect panel asks of the window it lives in: pages, controls placed on them and
// wired into the window's parameter flow, and the picture and filter service they work on.
class PanelHost {
public:
    virtual ~PanelHost() = default;

    // A new page in pane (null: the window's current pane).
    virtual TabWidget* AddTabPage(const QString& title, ControlLayoutWidget* pane) = 0;
    virtual ParameterControl* AddControl(ParameterControl* control, TabWidget* page,
                                         bool replaceExisting) = 0;
    // A size control that follows the scaling mode.
    virtual ParameterControl* AddScalingControl(ParameterControl* control, TabWidget* page,
                                                bool replaceExisting) = 0;
    virtual ParameterControl* AddControlToRollUp(ParameterControl* control, VTRollUpControl* section,
                                                 bool replaceExisting) = 0;
    virtual ParameterControl* AddScalingControlToRollUp(ParameterControl* control, VTRollUpControl* section,
                                                        bool replaceExisting) = 0;
    // A control with handles: its widget on the page (unique), its item in the preview.
    virtual ParameterControl* AddInPreviewControl(InPreviewParameterControl* control, TabWidget* page) = 0;
    // The window as an object, for connections to its slots and signals.
    virtual QObject* hostObject() = 0;
    // The picture's host and the filter service; every added control is given them.
    virtual ControlContext controlContext() = 0;
};

} // namespace lustrane
