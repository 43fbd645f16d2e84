/*
 * Connects the identity of each effect filter class with a function that makes such a filter.
 * registerEffectFilters goes through the classes, and add passes each one's kIdentity and maker to
 * registerEffectFilter. No filter is built during this pass; that happens when a maker is called.
 * Nothing here runs by itself at start-up, so the effects become known only through the call.
 */
#include "effects/EffectFilters.h"

#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/backlight/BacklightFilter.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "effects/chrome/ChromeFilter.h"
#include "effects/clouds/CloudsFilter.h"
#include "effects/corona/CoronaFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/drip/DripFilter.h"
#include "effects/electrify/ElectrifyFilter.h"
#include "effects/extrude/ExtrudeFilter.h"
#include "effects/fire/FireFilter.h"
#include "effects/glass/GlassFilter.h"
#include "effects/glow/GlowFilter.h"
#include "effects/icicles/IciclesFilter.h"
#include "effects/lightning/LightningFilter.h"
#include "effects/marble/MarbleFilter.h"
#include "effects/motiontrail/MotionTrailFilter.h"
#include "effects/reptileskin/ReptileSkinFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/rust/RustFilter.h"
#include "effects/shadow/ShadowFilter.h"
#include "effects/smoke/SmokeFilter.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "effects/squint/SquintFilter.h"
#include "effects/star/StarFilter.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "effects/swirl/SwirlFilter.h"
#include "effects/texturenoise/TextureNoiseFilter.h"
#include "effects/waterdrops/WaterDropsFilter.h"
#include "effects/weave/WeaveFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/EffectFilterFactory.h"

#include <memory>

namespace lustrane {

namespace {
// F needs a static kIdentity, a default constructor and Filter as an accessible base, or the line
// for it does not compile. Each call of the lambda makes a new object, so filters from the same
// maker share no instance state.
template <class F> void add() {
    registerEffectFilter(F::kIdentity, [] { return std::shared_ptr<Filter>(std::make_shared<F>()); });
}
} // namespace

// One line per effect; its identity and its parameters come with its filter class.
void registerEffectFilters() {
    // A new effect needs its header included above and a line here; without the line its class
    // compiles but is not registered by this function.
    add<AnimalFurFilter>();
    add<BacklightFilter>();
    add<BevelFilter>();
    add<BrickWallFilter>();
    add<BrushedMetalFilter>();
    add<ChromeFilter>();
    add<CloudsFilter>();
    add<CoronaFilter>();
    add<DiamondPlateFilter>();
    add<DripFilter>();
    add<ElectrifyFilter>();
    add<ExtrudeFilter>();
    add<FireFilter>();
    add<GlassFilter>();
    add<GlowFilter>();
    add<IciclesFilter>();
    add<LightningFilter>();
    add<MarbleFilter>();
    add<MotionTrailFilter>();
    add<ReptileSkinFilter>();
    add<RipplesFilter>();
    add<RustFilter>();
    add<ShadowFilter>();
    add<SmokeFilter>();
    add<SnowDriftFilter>();
    add<SquintFilter>();
    add<StarFilter>();
    add<StoneWallFilter>();
    add<SwirlFilter>();
    add<TextureNoiseFilter>();
    add<WaterDropsFilter>();
    add<WeaveFilter>();
    add<WoodFilter>();
}

} // namespace lustrane
