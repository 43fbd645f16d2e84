#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/texturenoise/TextureNoiseFields.h"
#include "effects/texturenoise/TextureNoiseSettings.h"

namespace lustrane {

// The four textures over the task's part, each pixel's hue, saturation, brightness and opacity
// moved by them, then the selection. A CMYK picture is copied through unchanged.
template <class T> class TextureNoiseRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    // The stage hands every task a set of fields no task beside it uses.
    void useFields(const TextureNoiseFields* fields) { m_fields = fields; }

    void run() override;

private:
    void renderRow(const TextureNoiseSettings& s, std::int32_t y, const Rect& area, const Pixel<T>& fill,
                   double* values[4], double* xs, double* ys);

    const TextureNoiseFields* m_fields = nullptr;
};

extern template class TextureNoiseRenderStageTask<uchar>;
extern template class TextureNoiseRenderStageTask<ushort>;

} // namespace lustrane
