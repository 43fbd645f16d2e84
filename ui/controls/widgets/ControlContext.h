#pragma once

namespace lustrane {

class GeneralFilter;
class IHostAdapter;

// What a control, scaler or dialog may know of the picture being edited, handed over by
// the window (PanelHost) or by the control's maker: the host answers the image's bounds,
// mask, pixel format, alpha and colours and converts colours; the filter service names
// the effects. Either may be null (a control on its own, no picture).
struct ControlContext {
    IHostAdapter* host = nullptr;
    GeneralFilter* general = nullptr;
};

} // namespace lustrane
