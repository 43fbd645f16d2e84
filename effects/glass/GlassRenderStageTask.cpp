/*
 * Shades one task's area of the glass by filling a GlassShading from the render's shared settings
 * and reflection map, then rendering over the output view. The settings and the map must be ready
 * before the tasks start.
 */
#include "effects/glass/GlassRenderStageTask.h"

#include "effects/frame/ReflectionMapStore.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/glass/GlassFilter.h"
#include "effects/glass/GlassSettings.h"
#include "renderkit/shading/GlassShading.h"

namespace lustrane {

template <class T> void GlassRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    cx.checkAbort();
    const GlassSettings<T>& s = renderSettings<GlassSettings<T>>(cx);
    // Returning here leaves the output view as it was.
    if (!s.ready() || !cx.input)
        return;
    const PreparedReflectionMapPtr map = renderReflectionMap(cx, GlassFilter::kReflectionMap);
    GlassShading<T> g;
    g.bind(*cx.input, *s.coverage, *this->outputView);
    g.heights = s.heights.get();
    g.light = &s.light;
    g.objectRect = s.glassRect;
    g.transparencyIsShape = s.transparencyIsShape;
    g.glassColour = s.glassColor;
    g.maxHeight = s.maxHeight;
    g.refraction = s.refraction;
    g.opacity = s.opacity;
    g.tinting = s.tinting;
    g.innerShadow = s.innerShadow;
    g.highlightSharpness = 0.5f;
    // The shading gets a plain pointer, so the local map must live until render returns.
    g.map = map.get();
    g.reflectionStrength = s.reflectionStrength;
    g.dropShadow = s.dropShadow;
    // One spread sets both the blur and the distance of the shadow.
    g.shadowBlur = s.shadowSpread;
    g.shadowDistance = s.shadowSpread;
    g.shadowGlow = s.shadowGlow;
    g.shadowMaps = &s.shadows;
    const AbortTester& abortTester = abortTesterOrNever(cx.abortTester);
    g.render(this->outputView->bounds(), abortTester, this->sinkPointer());
}

// The body of run is visible only here, so each sample type needs its instantiation.
template class GlassRenderStageTask<uchar>;
template class GlassRenderStageTask<ushort>;

} // namespace lustrane
