#pragma once

namespace lustrane {

// Registers the controls' compiled-in pictures: the effect icons, the colour menu and
// eyedropper icons and the switcher's drop-down handles. Safe to call more than once.
void ensureControlResources();

} // namespace lustrane
