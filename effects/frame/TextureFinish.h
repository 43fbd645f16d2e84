#pragma once

#include "image/Image.h"
#include "image/PixelOperations.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cstdint>

namespace lustrane {

// The last step of every texture task. Without the transparency flag a selection mask pulls the
// result back toward the input; with it, the result takes the shape of the layer through the
// input's alpha. Nothing happens without an input, or when the step has nothing to work with.
enum class TextureFinishKind { None, SelectionMask, MultiplyAlpha };

template <class T> class TextureFinish {
public:
    TextureFinish(const RenderContext<T>& context, const Image<T>& output) {
        m_input = context.input.get();
        if (!m_input)
            return;
        if (!context.transparencyIsMask) {
            if (context.scaledMask) {
                m_mask = context.scaledMask;
                m_kind = TextureFinishKind::SelectionMask;
            }
        } else if (m_input->format.hasAlpha && output.format.hasAlpha) {
            m_kind = TextureFinishKind::MultiplyAlpha;
        }
    }

    TextureFinishKind kind() const { return m_kind; }
    // The mask of the SelectionMask step, else null.
    const SingleChannelImage<T>* mask() const { return m_mask; }

    // Over area, which lies inside the output and the input (the mask step clips it to the mask).
    void apply(Image<T>& output, const Rect& area) const {
        if (m_kind == TextureFinishKind::SelectionMask)
            applySelectionMask(area, *m_input, *m_mask, output);
        else if (m_kind == TextureFinishKind::MultiplyAlpha)
            multiplyAlpha(area, *m_input, output);
    }

    // Over the output's bounds except finished, the rectangle that applyRow has already done.
    void applyAround(Image<T>& output, const Rect& finished) const {
        if (m_kind == TextureFinishKind::None)
            return;
        const Rect done = Rect::intersected(finished, output.bounds());
        if (done.isEmpty()) {
            apply(output, output.bounds());
            return;
        }
        for (const Rect& rest : subtractRect(output.bounds(), done))
            apply(output, rest);
    }

    // Pixels [left, right) of row y, for a kernel that finishes each row as soon as it is written;
    // the same pixels as apply over those rows.
    void applyRow(Image<T>& output, std::int32_t y, std::int32_t left, std::int32_t right) const {
        if (m_kind == TextureFinishKind::SelectionMask) {
            const Rect& m = m_mask->bounds();
            if (y < m.top || y >= m.bottom)
                return;
            left = std::max(left, m.left);
            right = std::min(right, m.right);
            if (left >= right)
                return;
            applySelectionMaskRow(m_input->pixelPtr(left, y), m_input->pixelStride, m_mask->pixelPtr(left, y),
                                  output.pixelPtr(left, y), output.pixelStride, right - left,
                                  output.format.totalChannels);
        } else if (m_kind == TextureFinishKind::MultiplyAlpha && left < right) {
            multiplyAlphaRow(m_input->pixelPtr(left, y), m_input->pixelStride, m_input->format.alphaIndex(),
                             output.pixelPtr(left, y), output.pixelStride, output.format.alphaIndex(),
                             right - left);
        }
    }

private:
    const Image<T>* m_input = nullptr;
    const SingleChannelImage<T>* m_mask = nullptr;
    TextureFinishKind m_kind = TextureFinishKind::None;
};

// The whole step over the task's output view.
template <class T> void finishTextureTask(const RenderContext<T>& context, Image<T>& output) {
    TextureFinish<T>(context, output).apply(output, output.bounds());
}

} // namespace lustrane
