#include "effects/brickwall/BrickWallRenderStageTask.h"

#include "effects/brickwall/BrickWallRenderPipeline.h"
#include "effects/brickwall/BrickWallRows.h"
#include "effects/brickwall/BrickWallShading.h"
#include "image/PixelOperations.h"

#include <cstdint>

namespace lustrane {

namespace {

void limitToSelection(const Rect& r, const Image<uchar>& in, const SingleChannelImage<uchar>& mask,
                      Image<uchar>& out) {
    applySelectionMask8(r, in, mask, out);
}
void limitToSelection(const Rect& r, const Image<ushort>& in, const SingleChannelImage<ushort>& mask,
                      Image<ushort>& out) {
    applySelectionMask16(r, in, mask, out);
}
// One row of limitToSelection, for samples still in cache: out = in + (out - in) × m / full.
template <class T, class Int, Int Full>
void limitRowToSelection(const T* in, std::int32_t inStride, const T* m, std::int32_t count,
                         std::int32_t channels, T* out) {
    for (std::int32_t x = 0; x < count; ++x, in += inStride, out += channels, ++m) {
        const Int mv = *m;
        // Fully selected samples stay as rendered.
        if (mv == Full)
            continue;
        for (std::int32_t c = 0; c < channels; ++c) {
            const Int i = in[c];
            out[c] = static_cast<T>(i + (static_cast<Int>(out[c]) - i) * mv / Full);
        }
    }
}
void limitRowToSelection(const uchar* in, std::int32_t inStride, const uchar* m, std::int32_t count,
                         std::int32_t channels, uchar* out) {
    limitRowToSelection<uchar, std::int32_t, 255>(in, inStride, m, count, channels, out);
}
void limitRowToSelection(const ushort* in, std::int32_t inStride, const ushort* m, std::int32_t count,
                         std::int32_t channels, ushort* out) {
    limitRowToSelection<ushort, std::int64_t, 32768>(in, inStride, m, count, channels, out);
}
void alphaTimesInput(const Rect& r, const Image<uchar>& in, Image<uchar>& out) {
    multiplyAlpha8(r, in, out);
}
void alphaTimesInput(const Rect& r, const Image<ushort>& in, Image<ushort>& out) {
    multiplyAlpha16(r, in, out);
}

// The selection, applied to each row of the area as soon as it is shaded and at the end to the
// rest of the part; or, where the layer's transparency is the shape, the input's alpha.
template <class T> class TextureEnding {
public:
    TextureEnding(const RenderContext<T>& context, const Rect& area, Image<T>& out)
        : m_context(context), m_out(out),
          m_selection(context.input && !context.transparencyIsMask && context.scaledMask ? context.scaledMask
                                                                                         : nullptr),
          m_selected(m_selection ? Rect::intersected(area, m_selection->bounds()) : Rect()) {}

    void row(int y) {
        if (y < m_selected.top || y >= m_selected.bottom)
            return;
        const Image<T>& in = *m_context.input;
        limitRowToSelection(in.pixelPtr(m_selected.left, y), in.pixelStride,
                            m_selection->pixelPtr(m_selected.left, y), m_selected.width(),
                            m_out.format.totalChannels, m_out.pixelPtr(m_selected.left, y));
    }

    void finish() {
        const RenderContext<T>& cx = m_context;
        if (!cx.input)
            return;
        if (m_selection) {
            if (m_selected.isEmpty()) {
                limitToSelection(m_out.bounds(), *cx.input, *m_selection, m_out);
            } else {
                for (const Rect& rest : subtractRect(m_out.bounds(), m_selected))
                    limitToSelection(rest, *cx.input, *m_selection, m_out);
            }
        } else if (cx.transparencyIsMask && cx.input->format.hasAlpha && m_out.format.hasAlpha) {
            alphaTimesInput(m_out.bounds(), *cx.input, m_out);
        }
    }

private:
    const RenderContext<T>& m_context;
    Image<T>& m_out;
    const SingleChannelImage<T>* m_selection;
    const Rect m_selected;
};

} // namespace

template <class T> const BrickWallSettings& BrickWallRenderStageTask<T>::settings() const {
    // Only a Brick Wall stage makes these tasks.
    return static_cast<const BrickWallRenderStage<T>*>(this->stage)->settings();
}

template <class T> void BrickWallRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const Rect area = Rect::intersected(cx.scaledMaskRect, out.bounds());
    TextureEnding<T> ending(cx, area, out);
    if (!area.isEmpty()) {
        BrickWallRows<T> rows(settings(), cx, out.format, area);
        BrickWallShading<T> shading(settings(), out.format, rows.profile().maxHeight);
        const Rect& grown = rows.grown();
        for (int y = grown.top; y < grown.bottom; ++y) {
            this->checkAbort();
            rows.heightsAndColours(y);
            if (y > area.top) {
                shading.shadeRow(rows.heights(y - 2), rows.heights(y - 1), rows.heights(y),
                                 rows.colours(y - 1), area.width(), out.pixelPtr(area.left, y - 1));
                ending.row(y - 1);
            }
            this->reportProgress(double(y - grown.top + 1) / grown.height());
        }
    }
    ending.finish();
}

template class BrickWallRenderStageTask<uchar>;
template class BrickWallRenderStageTask<ushort>;

} // namespace lustrane
