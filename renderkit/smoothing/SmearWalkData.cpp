#include "renderkit/smoothing/SmearWalkData.h"

#include "image/ParallelParts.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace lustrane {

namespace {

// SmearWalkData's records of an 8- (two words a pixel) or 16-bit (three) source.
template <class T>
std::unique_ptr<VTImageBuffer> makeRecords(const Image<T>& source, const SingleChannelImage<T>& mask,
                                           const SingleChannelImage<Vector2<float>>& field) {
    static_assert(sizeof(Vector2<float>) == sizeof(std::uint64_t), "a field vector fills a word");
    constexpr int words = sizeof(T) == 1 ? 2 : 3;
    const Rect& b = field.bounds();
    const int pixelBytes = source.buffer.pixelBytes;
    // The selection sits in the top byte of the pixel's word, over its samples (and an 8-bit right
    // neighbour's); the lanes index words in 32 bits.
    const int wordBytes = sizeof(T) == 1 ? 2 * pixelBytes : pixelBytes;
    if (b.isEmpty() || b != source.bounds() || b.left < 0 || b.top < 0 || pixelBytes < 1 || wordBytes > 7 ||
        words * std::int64_t(b.width()) * b.height() >= INT_MAX)
        return nullptr;
    // Uncleared: every word is written below. The walks read it all over, so large pages spare them
    // most address translations.
    auto records = std::make_unique<VTImageBuffer>(b, int(sizeof(std::uint64_t)), words);
    constexpr T threshold = smearSelectedAbove<T>();
    auto samples = [pixelBytes](const T* pixel, int at) {
        std::uint64_t word = 0;
        std::memcpy(reinterpret_cast<uchar*>(&word) + at, pixel, std::size_t(pixelBytes));
        return word;
    };
    ParallelParts::forEachRect(b.splitIntoStrips(ParallelParts::defaultPartCount()), [&](const Rect& strip) {
        for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
            // Rows of whole words need no padding: they follow one another as the lanes index them.
            auto* out = reinterpret_cast<std::uint64_t*>(records->pixelAddress(b.left, y));
            const Vector2<float>* vectors = field.rowPtr(y);
            for (std::int32_t x = b.left; x < b.right; ++x, out += words) {
                std::memcpy(out, &vectors[x - b.left], sizeof(std::uint64_t));
                const T* next = source.pixelPtr(std::min(x + 1, b.right - 1), y);
                const std::uint64_t selected = mask.valueAt({x, y}) > threshold ? std::uint64_t(1) << 56 : 0;
                out[1] = samples(source.pixelPtr(x, y), 0) | selected;
                if (sizeof(T) == 1)
                    out[1] |= samples(next, pixelBytes);
                else
                    out[2] = samples(next, 0);
            }
        }
    });
    return records;
}

} // namespace

SmearWalkData::SmearWalkData(const Image<uchar>& source, const SingleChannelImage<uchar>& mask,
                             const SingleChannelImage<Vector2<float>>& field)
    : m_records(makeRecords(source, mask, field)), m_sampleBytes(1) {
    if (m_records)
        m_bounds = field.bounds();
}

SmearWalkData::SmearWalkData(const Image<ushort>& source, const SingleChannelImage<ushort>& mask,
                             const SingleChannelImage<Vector2<float>>& field)
    : m_records(makeRecords(source, mask, field)), m_sampleBytes(2) {
    if (m_records)
        m_bounds = field.bounds();
}

const std::uint64_t* SmearWalkData::words() const {
    return m_records ? reinterpret_cast<const std::uint64_t*>(m_records->data) : nullptr;
}

int SmearWalkData::wordsPerPixel() const {
    return m_records ? m_records->channels : 0;
}

} // namespace lustrane
