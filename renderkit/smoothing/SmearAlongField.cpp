/*
 * Averages a source image along short walks through a vector field, or along one constant vector,
 * and writes the averages to a destination. The exported smearing functions all end in smear,
 * which packs the request into one SmearJob and works down the area in bands of 16 rows. In each
 * band SmearLanes first takes the columns that fit into groups of eight or four, then smearPixel
 * walks what is left of each row. Both parts report to the same goOn, which polls for an abort and
 * moves the progress. The remaining functions offer a single step and the bilinear samplers by
 * themselves.
 */
#include "renderkit/smoothing/SmearAlongField.h"

#include "image/simd/CpuLevel.h"
#include "renderkit/smoothing/SmearWalk.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

namespace lustrane {

namespace {

using namespace smearing;

#if defined(__x86_64__)

// Four neighbouring pixels' walks side by side in vector lanes (SmearLanesAvx2.h, SmearLanesAvx512.cpp),
// where the processor level allows them.
template <class T> class SmearLanes {
public:
    using Group = smearing::Group<T>;
    using Rows = smearing::Rows<T>;

    // Chooses the kernels and fills in the setup they share, once for the whole call. A return
    // before m_group is set is no failure: band then takes no pixels and the scalar walk does the
    // work.
    SmearLanes(const SmearJob<T>& job, const SmearWalkData* walkData) : m_job(job) {
        const Image<T>& source = job.source;
        const PixelFormat& f = source.format;
        const Rect& b = source.bounds();
        const Walker& w = job.walker;
        const Rect& walk = w.bounds;
        // Sizes are multiplied in 64 bits so that the comparison with INT_MAX below cannot itself
        // overflow: 20000 rows of 120000 bytes make 2.4 billion and are turned down.
        const std::int64_t sourceBytes = std::int64_t(source.buffer.rowBytes) * std::max(b.height(), 0);
        const SingleChannelImage<Vector2<float>>* field = w.field;
        const bool constant = w.direction.useConstant;
        const std::int64_t fieldBytes =
            field ? std::int64_t(field->buffer.rowBytes) * std::max(field->bounds().height(), 0) : 0;
        const bool avx2 = simd::allows(simd::CpuLevel::Avx2);
        // Colours first and alpha last, as every image here is laid out; anything else walks one by one.
        const bool layout = f.colourStart() == 0 && (!job.alpha || f.alphaIndex() == job.nc) &&
                            (job.nc == 1 || job.nc == 3) && f.totalChannels <= 4;
        // A walk through a field also needs the field to cover exactly the walk rectangle; a
        // constant walk needs no field at all.
        const bool sizes = !b.isEmpty() && !walk.isEmpty() && sourceBytes < INT_MAX &&
                           (constant || (field && fieldBytes < INT_MAX && walk == field->bounds()));
        if (!avx2 || !layout || !sizes)
            return;
        m_group = smearing::fourLaneGroup<T>(job.nc, job.alpha, w.wrap, constant);
        const bool avx512 = simd::allows(simd::CpuLevel::Avx512);
        // The wide lanes do not wrap: a wrapping smear walks four lanes wide.
        if (avx512 && !w.wrap)
            m_wide = smearing::eightLaneGroup<T>(job.nc, job.alpha, constant);
        // The records hold what a field walk of a source without alpha reads.
        const bool records = !w.wrap && !constant && !job.alpha && walkData && !walkData->isEmpty() &&
                             walkData->sampleBytes() == int(sizeof(T)) && walkData->bounds() == walk &&
                             b == walk && walk.left >= 0 && walk.top >= 0;
        // The record kernel replaces the four-lane group chosen above, but m_wide stays set: band
        // asks for m_wideRows first and falls back to m_wide where that is null.
        if (records) {
            m_group = smearing::fourLaneRecordGroup<T>(job.nc);
            if (avx512)
                m_wideRows = smearing::eightLaneRecordRows<T>(job.nc);
            m_setup.records = walkData->words();
            m_setup.recordWidth = walk.width();
            m_setup.recordWords = walkData->wordsPerPixel();
        }
        LaneSetup& s = m_setup;
        s.walkLeft = walk.left;
        s.walkTop = walk.top;
        s.walkRight = walk.right;
        s.walkBottom = walk.bottom;
        s.stepX = w.direction.constant.x;
        s.stepY = w.direction.constant.y;
        s.field = field ? field->buffer.data : nullptr;
        s.fieldRowBytes = field ? field->buffer.rowBytes : 0;
        s.fieldLeft = field ? field->bounds().left : 0;
        s.fieldTop = field ? field->bounds().top : 0;
        s.wrapLeft = w.wrapRect.left;
        s.wrapTop = w.wrapRect.top;
        s.wrapWidth = w.wrapRect.width();
        s.wrapHeight = w.wrapRect.height();
        s.data = source.buffer.data;
        s.rowBytes = source.buffer.rowBytes;
        s.pixelBytes = source.buffer.pixelBytes;
        s.left = b.left;
        s.top = b.top;
        s.right = b.right;
        s.bottom = b.bottom;
        // Counted in bytes up to the last pixel of the last row, without that row's padding: 10
        // rows of 64 bytes holding 15 pixels of 4 bytes end at 9 × 64 + 60 = 636, not 640.
        s.endOfLastPixel = (b.height() - 1) * source.buffer.rowBytes + b.width() * source.buffer.pixelBytes;
        s.halfLength = job.halfLength;
        // Where every walk position reads as selected, the lanes skip the mask.
        const SingleChannelImage<T>& mask = job.mask;
        // The containment test has to come before the scan, which reads mask rows across the whole
        // walk rectangle. One sample at or below the threshold settles the matter and ends both
        // loops.
        s.allSelected = walk.isInside(mask.bounds());
        for (std::int32_t y = walk.top; s.allSelected && y < walk.bottom; ++y) {
            const T* row = mask.pixelPtr(walk.left, y);
            for (std::int32_t x = 0; x < walk.width(); ++x)
                if (!(row[x] > job.threshold)) {
                    s.allSelected = false;
                    break;
                }
        }
        const std::int64_t maskBytes =
            std::int64_t(mask.buffer.rowBytes) * std::max(mask.bounds().height(), 0);
        // Mask addresses are filled in only when the mask covers the walk rectangle and its size
        // stays below INT_MAX. Otherwise allSelected is false and maskData keeps its initial
        // value.
        if (!s.allSelected && walk.isInside(mask.bounds()) && maskBytes < INT_MAX) {
            s.maskData = mask.buffer.data;
            s.maskRowBytes = mask.buffer.rowBytes;
            s.maskPixelBytes = mask.buffer.pixelBytes;
            s.maskLeft = mask.bounds().left;
            s.maskTop = mask.bounds().top;
            s.maskEnd = (mask.bounds().height() - 1) * mask.buffer.rowBytes +
                        mask.bounds().width() * mask.buffer.pixelBytes;
        }
    }

    // Smears the pixels of the rows top … bottom − 1 from x on in groups of eight or four while a whole
    // group fits before right; rest becomes the first pixel of each row left for the scalar walk. The
    // groups go column by column: the walks of pixels above one another read nearly the same memory.
    // After each column, done(its right end) says whether to go on; false when it stopped the band.
    template <class Done>
    bool band(std::int32_t top, std::int32_t bottom, std::int32_t x, std::int32_t right, std::int32_t& rest,
              const Done& done) const {
        rest = x;
        // Without a kernel rest stays at x and the answer is still true, since nothing was
        // stopped; the caller then walks the full width itself.
        if (!m_group)
            return true;
        // The wide groups go first and the narrow ones continue from where rest stands: 30 columns
        // become three groups of eight and one of four, with 2 columns left over.
        for (const int width : {8, 4}) {
            const Group group = width == 8 ? m_wide : m_group;
            if (!group && !(width == 8 && m_wideRows))
                continue;
            for (; right - rest >= width; rest += width) {
                if (width == 8 && m_wideRows) {
                    // The record kernel takes rows in pairs; the count passed to it drops to 1 for
                    // the last row of a band with an odd height.
                    for (std::int32_t y = top; y < bottom; y += 2)
                        m_wideRows(m_job, m_setup, rest, y, std::min(2, bottom - y));
                } else {
                    for (std::int32_t y = top; y < bottom; ++y)
                        group(m_job, m_setup, rest, y);
                }
                // On a stop rest has not yet moved past the column just written, so it is of use
                // to the caller only when band returns true.
                if (!done(rest + width))
                    return false;
            }
        }
        return true;
    }

private:
    // Held by reference: the job must outlive the lanes, as it does in smear, where it is declared
    // first.
    const SmearJob<T>& m_job;
    // Value-initialised because the record and mask entries are set only in some cases. It keeps
    // addresses inside the image buffers, which must stay in place while band is in use.
    LaneSetup m_setup{};
    Group m_group = nullptr;
    Group m_wide = nullptr;    // eight lanes wide, where the processor has AVX-512
    Rows m_wideRows = nullptr; // eight lanes wide reading the records, in place of m_wide
};

#else

// Without AVX2 lanes every pixel walks on its own.
template <class T> class SmearLanes {
public:
    // Takes the same arguments as the vector form, so smear is written once for both; band hands
    // every column back to the scalar loop.
    SmearLanes(const SmearJob<T>&, const SmearWalkData*) {}
    template <class Done>
    bool band(std::int32_t, std::int32_t, std::int32_t x, std::int32_t, std::int32_t& rest,
              const Done&) const {
        rest = x;
        return true;
    }
};

#endif

// The common body of the smearing functions. result is set to done at the start and changed only
// on an abort or a failed allocation; pixels written before either one stay in the destination.
template <class T>
void smear(const SmearDirection& direction, VTResult& result, const Image<T>& source,
           const SingleChannelImage<T>& mask, const SingleChannelImage<Vector2<float>>* field,
           const Rect& walkBounds, Image<T>& destination, const Rect& area, std::int32_t length, bool wrap,
           const Rect& wrapRect, const AbortTester& abortTester, ProgressUpdateSink* progress, double from,
           double to, const SmearWalkData* walkData) {
    result = kResultDone;
    if (area.isEmpty())
        return;
    try {
        const PixelFormat& sf = source.format;
        // An empty wrapRect has no width or height to wrap into, so it turns wrapping off.
        const bool wrapping = wrap && !wrapRect.isEmpty();
        // The values are matched to the members of SmearJob by position, so the order here must
        // follow its declaration. A length of 9 gives 4 steps each way, and a length of 0 or 1
        // still gives one. Alpha counts only if both images have it, and the colour count is the
        // smaller of the two.
        const SmearJob<T> job{source,
                              mask,
                              destination,
                              Walker{direction, field, walkBounds, wrapping, wrapRect},
                              smearSelectedAbove<T>(),
                              std::max(1, length / 2),
                              sf.colourStart(),
                              sf.colourChannels,
                              sf.alphaIndex(),
                              sf.hasAlpha && destination.format.hasAlpha,
                              destination.format.colourStart(),
                              destination.format.alphaIndex(),
                              std::min(sf.colourChannels, destination.format.colourChannels)};
        // Built once for all bands, because the constructor may scan the whole mask.
        const SmearLanes<T> lanes(job, walkData);
        const double pixels = double(area.width()) * area.height();
        constexpr std::int32_t kBandRows = 16;
        // About a row's worth of pixels between looks at the abort and reports of the progress.
        double reported = 0.0;
        // done is the number of pixels finished since the top of area. With an area 1000 wide, a
        // full band's column of eight lanes adds 128 pixels, so the first look at the abort comes
        // after the eighth column, at 1024. False means aborted.
        auto goOn = [&](double done) {
            if (done - reported < area.width())
                return true;
            reported = done;
            if (abortTester.isAborted())
                return false;
            if (progress)
                progress->update(from + (to - from) * (done / pixels));
            return true;
        };
        for (std::int32_t top = area.top; top < area.bottom; top += kBandRows) {
            // Polled here whatever goOn has counted, so even a narrow area is checked at the start
            // of each band.
            if (abortTester.isAborted()) {
                result = kResultAborted;
                return;
            }
            const std::int32_t bottom = std::min(area.bottom, top + kBandRows);
            const double before = double(top - area.top) * area.width();
            // Neighbouring walks side by side where the machine can; the rest one by one.
            std::int32_t rest = area.left;
            // Lanes finish whole columns of the band, so the pixels done are the rows of the band
            // times the columns up to end, on top of the bands before.
            const bool whole = lanes.band(top, bottom, area.left, area.right, rest, [&](std::int32_t end) {
                return goOn(before + double(bottom - top) * (end - area.left));
            });
            if (!whole) {
                result = kResultAborted;
                return;
            }
            for (std::int32_t y = top; y < bottom; ++y) {
                for (std::int32_t x = rest; x < area.right; ++x)
                    smearPixel(job, x, y);
                // Pixels done are the lanes' columns over the full band plus the scalar part of
                // the rows so far: with 30 columns, rest 28 columns in and 16 rows, the third row
                // ends at 448 + 6 = 454. Where the lanes reached the right edge there is nothing
                // new to report.
                if (rest < area.right && !goOn(before + double(bottom - top) * (rest - area.left) +
                                               double(y + 1 - top) * (area.right - rest))) {
                    result = kResultAborted;
                    return;
                }
            }
            // Sent without goOn's threshold, so the last band brings the share to 1 even if its
            // final pixels were too few to trigger a report. reported is then moved along, so that
            // goOn counts from the end of this band.
            if (progress)
                progress->update(from + (to - from) * (double(bottom - area.top) * area.width() / pixels));
            reported = double(bottom - area.top) * area.width();
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is turned into a result code here, so callers see no
        // std::bad_alloc from the work above.
        result = kResultOutOfMemory;
    }
}

} // namespace

// The field's own bounds serve as the walk rectangle, which also meets the lanes' demand that the
// two be equal.
void smearAlongField8(const SmearDirection& direction, VTResult& result, const Image<uchar>& source,
                      const SingleChannelImage<uchar>& mask, const SingleChannelImage<Vector2<float>>& field,
                      Image<uchar>& destination, const Rect& area, std::int32_t length, bool wrap,
                      const Rect& wrapRect, const AbortTester& abortTester, ProgressUpdateSink* progress,
                      double progressFrom, double progressTo, const SmearWalkData* walkData) {
    smear(direction, result, source, mask, &field, field.bounds(), destination, area, length, wrap, wrapRect,
          abortTester, progress, progressFrom, progressTo, walkData);
}

void smearAlongField16(const SmearDirection& direction, VTResult& result, const Image<ushort>& source,
                       const SingleChannelImage<ushort>& mask,
                       const SingleChannelImage<Vector2<float>>& field, Image<ushort>& destination,
                       const Rect& area, std::int32_t length, bool wrap, const Rect& wrapRect,
                       const AbortTester& abortTester, ProgressUpdateSink* progress, double progressFrom,
                       double progressTo, const SmearWalkData* walkData) {
    smear(direction, result, source, mask, &field, field.bounds(), destination, area, length, wrap, wrapRect,
          abortTester, progress, progressFrom, progressTo, walkData);
}

// With no field to give the limits, the mask's bounds become the walk rectangle. No walk data is
// passed, as the records serve field walks only.
void smearAlongVector8(VTResult& result, const Image<uchar>& source, const SingleChannelImage<uchar>& mask,
                       const Vector2<float>& direction, Image<uchar>& destination, const Rect& area,
                       std::int32_t steps, bool wrap, const Rect& wrapRect, const AbortTester& abortTester,
                       ProgressUpdateSink* progress, double progressFrom, double progressTo) {
    const SmearDirection d{true, direction};
    smear(d, result, source, mask, nullptr, mask.bounds(), destination, area, steps, wrap, wrapRect,
          abortTester, progress, progressFrom, progressTo, nullptr);
}

void smearAlongVector16(VTResult& result, const Image<ushort>& source, const SingleChannelImage<ushort>& mask,
                        const Vector2<float>& direction, Image<ushort>& destination, const Rect& area,
                        std::int32_t steps, bool wrap, const Rect& wrapRect, const AbortTester& abortTester,
                        ProgressUpdateSink* progress, double progressFrom, double progressTo) {
    const SmearDirection d{true, direction};
    smear(d, result, source, mask, nullptr, mask.bounds(), destination, area, steps, wrap, wrapRect,
          abortTester, progress, progressFrom, progressTo, nullptr);
}

// Applies the same rule for an empty wrapRect as smear. Only the sign of direction counts, not its
// size: 5 steps forwards once, while 0 and negative values step backwards.
bool smearStep(double& x, double& y, std::int32_t& px, std::int32_t& py, std::int32_t direction,
               bool useConstant, const Vector2<float>& constant,
               const SingleChannelImage<Vector2<float>>& field, const Rect& bounds, bool wrap,
               const Rect& wrapRect) {
    const SmearDirection d{useConstant, constant};
    const Walker walker{d, &field, bounds, wrap && !wrapRect.isEmpty(), wrapRect};
    return walker.step(x, y, px, py, direction > 0 ? 1 : -1);
}

// out must have room for every channel of one pixel, not just one sample; the same holds for the
// three samplers below.
void sampleBilinear8(const Image<uchar>& image, double x, double y, uchar* out) {
    sampleClamped(image, x, y, out);
}
void sampleBilinear16(const Image<ushort>& image, double x, double y, ushort* out) {
    sampleClamped(image, x, y, out);
}
void sampleBilinearWrapped8(const Rect& wrapRect, const Image<uchar>& source, double x, double y,
                            uchar* out) {
    sampleWrapped(wrapRect, source, x, y, out);
}
void sampleBilinearWrapped16(const Rect& wrapRect, const Image<ushort>& source, double x, double y,
                             ushort* out) {
    sampleWrapped(wrapRect, source, x, y, out);
}

} // namespace lustrane
