/*
 * Converts a slider's number between a percentage of a reference length and pixels, so that the
 * size stays the same when the scaling mode changes. A conversion asks the host for the current
 * image or selection and combines what it finds with the parameter's scale factor. Three of the
 * scalers take their length straight from a rectangle. The fourth measures the selection mask and
 * keeps the results in a process-wide map shared by its instances, keyed by everything the
 * measurement depends on.
 */
#include "ui/controls/widgets/SliderScaler.h"

#include "filter/values/ScaledValue.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "render/IHostAdapter.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/shading/MaximumDiskTransform.h"

#include <QCryptographicHash>

#include <cmath>
#include <map>
#include <new>
#include <tuple>

namespace lustrane {

namespace {

constexpr int kAdaptive = ScaledValue::kAdaptive;
constexpr int kFixed = ScaledValue::kFixed;

float diagonal(const Rect& r) {
    const float w = float(r.right - r.left), h = float(r.bottom - r.top);
    return std::sqrt(w * w + h * h);
}

// The inverse of percentOfLengthToPixels at full size.
double percentOfLength(double pixels, float factor, float length) {
    // This is the number of pixels in one percent. With factor 1 and length 200 it is 2, so 50
    // pixels give 25 percent.
    const float divisor = factor * length * 0.01f;
    return double(float(pixels / double(divisor)));
}

// What a measurement depends on: the parameter, the image and the selection with its pixels.
struct CacheKey {
    int key;
    int imageIndex;
    Rect imageBounds;
    Rect selection;
    QByteArray maskDigest;
    // std::map needs a strict order: the ten numbers are compared first and the digest only breaks
    // a tie. Without the digest, two masks with equal rectangles but different pixels would share
    // one entry.
    bool operator<(const CacheKey& o) const {
        auto t = [](const CacheKey& k) {
            return std::make_tuple(k.key, k.imageIndex, k.imageBounds.left, k.imageBounds.top,
                                   k.imageBounds.right, k.imageBounds.bottom, k.selection.left,
                                   k.selection.top, k.selection.right, k.selection.bottom);
        };
        if (t(*this) != t(o))
            return t(*this) < t(o);
        return maskDigest < o.maskDigest;
    }
};

// The defaults stay in place when the mask's elements are neither one nor two bytes wide; 100
// percent then equals 1 pixel.
struct SelectionLengths {
    float insideLength = 1.0f;
    float outsideLength = 1.0f;
};

// Built on first use; entries stay until clearCache, since nothing else removes them.
std::map<CacheKey, SelectionLengths>& selectionLengthCache() {
    static std::map<CacheKey, SelectionLengths> cache;
    return cache;
}
int measurements = 0;

QByteArray digestOf(const VTImageBuffer* mask) {
    if (!mask)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Rows are hashed one by one over their pixel bytes, so padding between rows cannot alter the
    // digest. A one-channel, two-byte mask 100 pixels wide gives 200 bytes per row.
    const int rowBytes = mask->width() * mask->elementSize * mask->channels;
    for (std::int32_t y = mask->bounds.top; y < mask->bounds.bottom; ++y)
        hash.addData(reinterpret_cast<const char*>(mask->pixelAddress(mask->bounds.left, y)), rowBytes);
    return hash.result();
}

} // namespace

double ModeBasedSliderScaler::convert(double value, int from, int to) {
    IHostAdapter* host = m_host;
    if (!host || host->currentImageIndex() == -1)
        return value;
    const Rect bounds = host->currentWholeImageBounds();
    if (bounds.isEmpty())
        return value;
    const float factor = parameterScaleFactor(m_key);
    if (to == kFixed)
        return from == kFixed ? value : double(percentToPixels(bounds, 1.0f, factor, value));
    if (to == kAdaptive)
        return from == kAdaptive ? value : double(pixelsToPercent(bounds, 1.0f, factor, value));
    return value;
}

double SelectionBasedSliderScaler::convert(double value, int from, int to) {
    IHostAdapter* host = m_host;
    if (!host)
        return value;
    Rect r = host->currentMaskRect();
    // An empty mask rectangle means no selection, so the whole image takes its place.
    if (r.isEmpty())
        r = host->currentWholeImageBounds();
    const float factor = parameterScaleFactor(m_key);
    if (to == kFixed)
        return from == kFixed ? value : double(percentToPixels(r, 1.0f, factor, value));
    if (to == kAdaptive)
        return from == kAdaptive ? value : double(pixelsToPercent(r, 1.0f, factor, value));
    return value;
}

double ModeAndSelectionDimensionBasedSliderScaler::convert(double value, int from, int to) {
    IHostAdapter* host = m_host;
    if (!host || host->currentImageIndex() == -1)
        return value;
    const Rect r = host->currentMaskRect();
    // Unlike the selection diagonal, this length has no fallback to the image: without a selection
    // the number is returned unchanged.
    if (r.isEmpty())
        return value;
    const float length = float(m_dimension == 0 ? r.right - r.left : r.bottom - r.top);
    const float factor = parameterScaleFactor(m_key);
    if (to == kFixed && from != kFixed)
        return double(percentOfLengthToPixels(length, 1.0f, factor, value));
    if (to == kAdaptive && from != kAdaptive)
        return percentOfLength(value, factor, length);
    return value;
}

double DistanceTransFormSliderScaler::convert(double value, int from, int to) {
    // Equal modes leave before the host is asked and the mask is hashed.
    if (from == to)
        return value;
    IHostAdapter* host = m_host;
    if (!host)
        return value;
    const Rect whole = host->currentWholeImageBounds();
    const Rect selection = host->currentMaskRect();
    std::shared_ptr<VTImageBuffer> mask = host->maskImage();
    // The digest is computed even when the cache then hits, because it is how repainted mask
    // pixels are noticed.
    CacheKey cacheKey{m_key, host->currentImageIndex(), whole, selection, digestOf(mask.get())};
    auto& cache = selectionLengthCache();
    auto found = cache.find(cacheKey);
    if (found == cache.end()) {
        const float factor = parameterScaleFactor(m_key);
        if (!mask) {
            // Without the host's mask the selection rectangle is the shape, fully selected.
            try {
                mask = std::make_shared<VTImageBuffer>(whole, 1, 1);
            } catch (...) {
                throw std::bad_alloc();
            }
            for (std::int32_t y = whole.top; y < whole.bottom; ++y) {
                uchar* row = mask->pixelAddress(whole.left, y);
                for (std::int32_t x = whole.left; x < whole.right; ++x)
                    row[x - whole.left] = selection.contains(IntPoint{x, y}) ? 255 : 0;
            }
        }
        // The same limit serves the inside and the outside. A 300 by 400 image with factor 1 gives
        // 500.
        const float limit = diagonal(whole) * factor;
        SelectionLengths lengths;
        if (mask->elementSize == 1) {
            SingleChannelImage<uchar> image(*mask);
            ResolutionIndependence::maximumDiskTransform8(
                image, selection, limit, limit, lengths.insideLength, lengths.outsideLength, neverAborted());
        } else if (mask->elementSize == 2) {
            SingleChannelImage<ushort> image(*mask);
            ResolutionIndependence::maximumDiskTransform16(
                image, selection, limit, limit, lengths.insideLength, lengths.outsideLength, neverAborted());
        }
        // Reached only after the measurement has returned, so an exception leaves both the counter
        // and the cache as they were.
        ++measurements;
        found = cache.emplace(cacheKey, lengths).first;
    }
    // One entry holds both lengths, so switching setInsideSelection needs no new measurement.
    float length = m_insideSelection ? found->second.insideLength : found->second.outsideLength;
    // A length of practically zero is replaced by 1, which keeps the division below finite.
    if (double(length) < 1e-7)
        length = 1.0f;
    // With a length of 40, 10 pixels become 25 percent, and 25 percent become 10 pixels again in
    // the last line.
    if (to == kAdaptive)
        return double(100.0f / length) * value;
    return double(0.01f * length) * value;
}

int DistanceTransFormSliderScaler::measurementCount() {
    return measurements;
}

void DistanceTransFormSliderScaler::clearCache() {
    // The counter is not reset, so a conversion after clearing measures again and raises it
    // further.
    selectionLengthCache().clear();
}

} // namespace lustrane
