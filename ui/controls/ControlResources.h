#pragma once

namespace lustrane {

// Registers the controls' compiled-in pictures: the effect icons, the colour menu and
// eyedropper icons, the switcher's drop-down handles, the bevel profile pictures and the
// grab-point cursor. Safe to call more than once.
void ensureControlResources();

} // namespace lustrane
