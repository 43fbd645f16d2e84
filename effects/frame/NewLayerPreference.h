#pragma once

namespace lustrane {

// "Output On New Layer" of the host's filter dialog (0 the layer itself, 1 a
// copy, 2 a layer of its own), 1 when it is not set. Reads the settings: call
// it on the thread that drives the render, once per render.
int outputOnNewLayerPreference();

// Whether a render draws onto a layer of its own that the host plug-in adds
// in its automatic new-layer mode: a final render with the preference at 2.
bool rendersOntoOwnLayer(bool nonFinal, int newLayerPreference, bool laminor);

} // namespace lustrane
