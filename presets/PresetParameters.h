#pragma once

// The parameter readers live with the effect frame, which every renderer and
// the preset code share.
#include "effects/frame/EffectParameters.h"
