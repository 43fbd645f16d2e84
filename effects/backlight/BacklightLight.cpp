/*
 * Makes the 16-bit light image that the projection samples. build() clears a padded image, draws
 * the mask or its outline into a view of it, darkens that with noise, blurs it, and then lists the
 * lit column runs of neighbouring rows. The runs come last because the blur can spread light into
 * columns that were 0. The view and the padded image share their pixels, and runs() answers from
 * the index that findRuns() leaves.
 */
#include "effects/backlight/BacklightLight.h"

#include "effects/backlight/BacklightDistanceTransform.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "image/ParallelParts.h"
#include "image/ProgressRange.h"
#include "renderkit/fields/NoiseField.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

class QuietSink : public ProgressUpdateSink {
public:
    void update(double) override {}
};

// Maps 0 … 255 onto 0 … 32768 with both ends exact: 255 gives (8355840 + 128) / 255 = 32768, and
// 128 gives 16448.
int toMask16(uchar v) {
    return (v * 32768 + 128) / 255;
}
int toMask16(ushort v) {
    return v;
}

// Row strips of [top, bottom), one column wide, for the parallel row passes.
RectList rowStrips(std::int32_t top, std::int32_t bottom) {
    RectList strips;
    const std::int32_t rows = bottom - top;
    if (rows <= 0)
        return strips;
    // Never more strips than rows, so none is empty; 10 rows in 4 strips end at 2, 5, 7 and 10.
    const std::int32_t n = std::min<std::int32_t>(rows, 4 * ParallelParts::defaultPartCount());
    for (std::int32_t i = 0; i < n; ++i)
        strips.emplace_back(0, top + rows * i / n, 1, top + rows * (i + 1) / n);
    return strips;
}

} // namespace

BacklightLight::BacklightLight(BlurFunction blur, std::shared_ptr<Spare> spare)
    : m_blur(blur), m_spare(std::move(spare)) {}

BacklightLight::~BacklightLight() {
    // The view goes first, since it looks into the pixels that are about to change hands.
    m_image.reset();
    if (m_spare && m_padded)
        m_spare->keep(std::move(m_padded));
}

template <class T> void BacklightLight::build(const RenderContext<T>& cx, ProgressUpdateSink* parent) {
    if (m_built && m_builtShape == cx.scaledMaskRect && m_builtBasis == cx.wholeImageBounds &&
        m_builtScale == cx.inverseScale && m_builtMask == cx.scaledMask)
        return;
    // Cleared before any work, so an exception from here on leaves the light marked as not built.
    m_built = false;
    QuietSink quiet;
    ProgressUpdateSink& sink = parent ? *parent : quiet;
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);

    // Kept as a pointer: the settings must outlive every later call of settings() and runs().
    m_render = &renderSettings<BacklightSettings>(cx);
    const Rect& area = m_render->lightRect;
    m_runs.clear();
    m_runStart.clear();
    m_image.reset();
    if (!m_padded && m_spare)
        m_padded = m_spare->take(area.inflated(1));
    // An image from an earlier build or from the spare serves only if its bounds match exactly;
    // otherwise it is freed before the new one is allocated.
    if (!m_padded || m_padded->bounds() != area.inflated(1)) {
        m_padded.reset();
        m_padded = std::make_unique<SingleChannelImage<ushort>>(area.inflated(1));
    }
    // In strips on the pool: the first touch of the fresh pages is most of the cost.
    const Rect paddedRect = m_padded->bounds();
    ParallelParts::forEachRect(rowStrips(paddedRect.top, paddedRect.bottom), [&](const Rect& strip) {
        // A reused image can still hold old light, and draw() may write only part of the area. The
        // one-pixel border has to be 0 as well, for samples that straddle the edge.
        m_padded->fillRect(0, Rect(paddedRect.left, strip.top, paddedRect.right, strip.bottom));
    });
    m_padded->outsideValue = 0;
    m_image = std::make_unique<SingleChannelImage<ushort>>(*m_padded, area);
    m_image->outsideValue = 0;

    // Without opacity the light is 0 everywhere, and so are its streaks and its blur.
    if (m_render->opacity16 > 0) {
        draw(cx, sink);
        abort.checkAbort();
        if (m_render->streaks > 0)
            addStreaks(cx, area, abort);
        sink.update(0.5);
        // A blur of 0.1 or less is skipped, and one between that and 0.5 runs at 0.5.
        if (m_render->blur > 0.1)
            throwOnRenderResult(
                m_blur(*m_image, std::max(m_render->blur, 0.5), abort, false, &sink, 0.5, 0.9, 0));
    }
    // Needed even without opacity, so that runs() finds an index of empty pairs.
    findRuns(abort);
    sink.update(1.0);

    m_builtShape = cx.scaledMaskRect;
    m_builtBasis = cx.wholeImageBounds;
    m_builtScale = cx.inverseScale;
    m_builtMask = cx.scaledMask;
    m_built = true;
}

template <class T> void BacklightLight::draw(const RenderContext<T>& cx, ProgressUpdateSink& sink) {
    const auto mask = makeSelectionMask(cx.scaledMask, cx.scaledImageBounds);
    const Rect& area = m_render->lightRect;
    const AbortTester& abort = abortTesterOrNever(cx.abortTester);
    ProgressRange progress(&sink, 0.0, 0.5);
    if (m_render->outline) {
        BacklightDistanceTransform<T> transform(*m_image, m_render->step,
                                                static_cast<float>(m_render->strength));
        // Each call writes only its own pixel, so the bands may run at once.
        transform.setConcurrentHooks(true);
        transform.initialize(*mask, BacklightDistanceTransform<T>::kMaxDistance, area,
                             SampleTraits<T>::full * 0.5);
        transform.compute(abort, &progress);
        return;
    }
    // A mask reaching past the light's area is cut to it.
    const Rect r = Rect::intersected(mask->bounds(), area);
    const int a = m_render->opacity16;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const T* m = mask->pixelPtr(r.left, y);
        ushort* l = m_image->pixelPtr(r.left, y);
        for (std::int32_t x = 0; x < r.width(); ++x)
            l[x] = static_cast<ushort>(toMask16(m[x]) * a >> 15);
        progress.update(double(y - r.top + 1) / r.height());
    }
}

template <class T>
void BacklightLight::addStreaks(const RenderContext<T>& cx, const Rect& area, const AbortTester& abort) {
    const double p = m_render->streakSize;
    const NoiseField<double> field(CellSize{p, p}, m_render->streaks / 50.0, m_render->seed, cx.inverseScale,
                                   false, TileSize{cx.maskRect.width(), cx.maskRect.height()}, true);
    SingleChannelImage<ushort>& light = *m_image;
    // The noise is sampled at image positions, so the result does not depend on how the rows are
    // cut into strips.
    ParallelParts::forEachRect(rowStrips(area.top, area.bottom), [&](const Rect& strip) {
        for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
            abort.checkAbort();
            ushort* row = light.rowPtr(y);
            for (std::int32_t x = area.left; x < area.right; ++x) {
                ushort& v = row[x - area.left];
                // 0 stays 0 whatever the noise.
                if (v == 0)
                    continue;
                const double n = field.clampValue(field.noiseAt(double(x), double(y)));
                // Noise of 0 or more leaves the light whole and −1 or less puts it out, so streaks
                // only darken: n = −0.25 gives 24576, which turns 32768 into 24576.
                const int factor = static_cast<int>(std::min(std::max(n + 1.0, 0.0), 1.0) * 32768.0);
                v = static_cast<ushort>(v * factor >> 15);
            }
        }
    });
}

void BacklightLight::findRuns(const AbortTester& abort) {
    const Rect& area = m_render->lightRect;
    // The first pair is the border row over the first light row, the last pair is the last light
    // row over the border. An area of 3 rows thus has 4 pairs.
    const std::int32_t first = area.top - 1;
    const std::int32_t count = area.height() + 1;
    std::vector<std::vector<Run>> rows(static_cast<std::size_t>(count));
    if (m_render->opacity16 > 0) {
        const SingleChannelImage<ushort>& light = *m_padded;
        ParallelParts::forEachRect(rowStrips(first, first + count), [&](const Rect& strip) {
            for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
                abort.checkAbort();
                const ushort* a = light.pixelPtr(area.left, y);
                const ushort* b = light.pixelPtr(area.left, y + 1);
                std::vector<Run>& runs = rows[static_cast<std::size_t>(y - first)];
                const std::int32_t w = area.width();
                std::int32_t x = 0;
                // A column counts as lit if either row is: 0 5 0 0 7 over 0 0 3 0 0 gives the runs
                // [1, 3) and [4, 5), counted from area.left.
                while (x < w) {
                    while (x < w && (a[x] | b[x]) == 0)
                        ++x;
                    if (x == w)
                        break;
                    const std::int32_t start = x;
                    while (x < w && (a[x] | b[x]) != 0)
                        ++x;
                    runs.push_back(Run{area.left + start, area.left + x});
                }
            }
        });
    }
    // Flattens the lists: pairs with 2, 0 and 1 runs start at 0, 2 and 2, and the end mark is 3.
    // That extra entry lets runs() take even the last pair's length as a difference of neighbours.
    m_runStart.assign(static_cast<std::size_t>(count) + 1, 0);
    std::size_t total = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        m_runStart[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(total);
        total += rows[static_cast<std::size_t>(i)].size();
    }
    m_runStart[static_cast<std::size_t>(count)] = static_cast<std::int32_t>(total);
    m_runs.resize(total);
    for (std::int32_t i = 0; i < count; ++i)
        std::copy(rows[static_cast<std::size_t>(i)].begin(), rows[static_cast<std::size_t>(i)].end(),
                  m_runs.begin() + m_runStart[static_cast<std::size_t>(i)]);
}

// Needs a build() before it, as it reads m_render at once. The pointer holds until the next
// build() refills m_runs.
const BacklightLight::Run* BacklightLight::runs(std::int32_t y, std::int32_t& count) const {
    const std::int32_t i = y - (m_render->lightRect.top - 1);
    if (i < 0 || i + 1 >= static_cast<std::int32_t>(m_runStart.size())) {
        count = 0;
        return nullptr;
    }
    const std::int32_t begin = m_runStart[static_cast<std::size_t>(i)];
    count = m_runStart[static_cast<std::size_t>(i) + 1] - begin;
    return m_runs.data() + begin;
}

template void BacklightLight::build<uchar>(const RenderContext<uchar>&, ProgressUpdateSink*);
template void BacklightLight::build<ushort>(const RenderContext<ushort>&, ProgressUpdateSink*);

} // namespace lustrane
