#pragma once

#include "image/Image.h"
#include "image/ImageIterators.h"
#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"

#include <algorithm>
#include <cstdint>

namespace lustrane {

// Walks the 2 × 2 cells of a one-channel image in row order and stops at every
// cell whose four corners do not all lie on the same side of a threshold. It
// enumerates crossing cells only; tracing contours is left to the consumer.
//
// A corner outside the image reads the image's outside value. "Above" is
// strictly greater (for float: threshold < sample, so NaN is never above).
template <class T> class ContourIterator final : public SingleChannelImage<T>::IteratorInterface {
public:
    // Corner order used by corner() and flag().
    enum Corner { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

    explicit ContourIterator(const SingleChannelImage<T>& image) : m_image(image) {}
    ~ContourIterator() override = default;

    ContourIterator(const ContourIterator&) = delete;
    ContourIterator& operator=(const ContourIterator&) = delete;

    T threshold{};

    void start(ProgressUpdateSink* sink = nullptr, double from = 0.0, double to = 1.0) override {
        startInRect(m_image.bounds(), sink, from, to);
    }
    void startInRect(const Rect& rect, ProgressUpdateSink* sink = nullptr, double from = 0.0,
                     double to = 1.0) override;
    void next() override { advanceToCrossing(); }
    bool isValid() const override { return m_y < m_bottom; }
    // The first cell of every row after the first.
    bool isAtLineStart() const override { return m_x == m_left - 1; }
    virtual void advanceToCrossing();

    const SingleChannelImage<T>& image() const { return m_image; }
    std::int32_t x() const { return m_x; }
    std::int32_t y() const { return m_y; }
    // The walk's rectangle: left and top already moved out by one at the image's left or top edge.
    Rect rect() const { return Rect(m_left, m_top, m_right, m_bottom); }
    const T* corner(int i) const { return m_corner[i]; }
    T sample(int i) const { return *m_corner[i]; }
    // 1 when the corner lies above the threshold.
    std::uint8_t flag(int i) const { return m_flag[i]; }
    std::int64_t stepCount() const { return m_count; }

    bool isAbove(T s) const { return threshold < s; }

private:
    const T* lookup(std::int32_t px, std::int32_t py) const {
        const Rect& b = m_image.bounds();
        if (px < b.left || px >= b.right || py < b.top || py >= b.bottom)
            return &m_image.outsideValue;
        return m_image.pixelPtr(px, py);
    }
    void lookupAll() {
        m_corner[0] = lookup(m_x, m_y);
        m_corner[1] = lookup(m_x + 1, m_y);
        m_corner[2] = lookup(m_x, m_y + 1);
        m_corner[3] = lookup(m_x + 1, m_y + 1);
    }
    void computeFlags() {
        for (int i = 0; i < 4; ++i)
            m_flag[i] = isAbove(*m_corner[i]) ? 1 : 0;
    }
    bool crosses() const {
        return !(m_flag[0] == m_flag[1] && m_flag[0] == m_flag[2] && m_flag[0] == m_flag[3]);
    }
    void reportProgress() {
        if (!m_sink)
            return;
        double f = 1.0;
        if (m_total != 0)
            f = std::clamp(static_cast<double>(m_count) / static_cast<double>(m_total), 0.0, 1.0);
        m_sink->update(m_from + (m_to - m_from) * f);
    }

    const SingleChannelImage<T>& m_image;
    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_right = 0;
    std::int32_t m_bottom = 0;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int64_t m_count = 0;
    std::int64_t m_total = 0;
    ProgressUpdateSink* m_sink = nullptr;
    double m_from = 0.0;
    double m_to = 1.0;
    const T* m_corner[4] = {nullptr, nullptr, nullptr, nullptr};
    std::uint8_t m_flag[4] = {0, 0, 0, 0};
};

template <class T>
void ContourIterator<T>::startInRect(const Rect& rect, ProgressUpdateSink* sink, double from, double to) {
    const Rect& b = m_image.bounds();
    // Starting at the image's left or top edge also visits the cells that
    // straddle that edge against the outside value.
    m_left = rect.left == b.left ? rect.left - 1 : rect.left;
    m_top = rect.top == b.top ? rect.top - 1 : rect.top;
    m_right = rect.right;
    m_bottom = rect.bottom;
    m_x = m_left;
    m_y = m_top;
    lookupAll();
    m_count = 0;
    m_total = static_cast<std::int64_t>(m_right - m_left) * static_cast<std::int64_t>(m_bottom - m_top);
    m_sink = sink;
    m_from = from;
    m_to = to;
    computeFlags();
    if (!crosses())
        advanceToCrossing();
}

template <class T> void ContourIterator<T>::advanceToCrossing() {
    const Rect& b = m_image.bounds();
    while (isValid()) {
        ++m_count;
        ++m_x;
        if (m_x >= m_right) {
            ++m_y;
            m_x = m_left - 1;
            lookupAll();
            reportProgress();
            if (!isValid())
                return;
            computeFlags();
        } else {
            m_corner[0] = m_corner[1];
            m_corner[2] = m_corner[3];
            m_flag[0] = m_flag[1];
            m_flag[2] = m_flag[3];
            m_corner[1] = lookup(m_x + 1, m_y);
            m_corner[3] = lookup(m_x + 1, m_y + 1);
            m_flag[1] = isAbove(*m_corner[1]) ? 1 : 0;
            m_flag[3] = isAbove(*m_corner[3]) ? 1 : 0;
        }
        if (crosses())
            return;

        // On a uniform cell whose rows and right column lie inside the image the
        // next cell crosses only when its right-hand corners differ, so skip
        // ahead reading just those two samples per cell.
        if (m_y >= b.top && m_y + 1 < b.bottom && m_x + 1 >= b.left) {
            const T* r0 = m_image.rowPtr(m_y);
            const T* r1 = m_image.rowPtr(m_y + 1);
            const bool v = m_flag[0] != 0;
            const std::int32_t end =
                std::min(b.right - 2, m_right - 1); // last k with column k + 2 inside, cell k + 1 in the row
            std::int32_t k = m_x;
            // Whole blocks first, in a loop the compiler turns into vector compares.
            constexpr std::int32_t kBlock = 32;
            while (end - k >= kBlock) {
                const T* p0 = r0 + (k + 2 - b.left);
                const T* p1 = r1 + (k + 2 - b.left);
                std::uint8_t differ = 0;
                for (std::int32_t q = 0; q < kBlock; ++q)
                    differ |= static_cast<std::uint8_t>(int(isAbove(p0[q]) != v) | int(isAbove(p1[q]) != v));
                if (differ)
                    break;
                k += kBlock;
            }
            while (k < end && isAbove(r0[k + 2 - b.left]) == v && isAbove(r1[k + 2 - b.left]) == v)
                ++k;
            if (k != m_x) {
                m_count += k - m_x;
                m_x = k;
                m_corner[0] = r0 + (k - b.left);
                m_corner[1] = m_corner[0] + 1;
                m_corner[2] = r1 + (k - b.left);
                m_corner[3] = m_corner[2] + 1;
            }
        }
    }
}

} // namespace lustrane
