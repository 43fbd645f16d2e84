// The invariants every rendering effect keeps, checked once for each effect
// the registry marks as rendering: a new effect is swept as soon as it renders.

#include "EffectRenderTestSupport.h"
#include "tests/effects/sweep/EffectSweep.h"
#include "tests/effects/sweep/SweepRender.h"

#include "effects/EffectFilters.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/Filter.h"
#include "filter/FilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "render/RenderTuning.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/support/BufferTestSupport.h"

#include <QSettings>
#include <QVariantMap>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// The sanitizer's allocator hooks (GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

const Rect kAllEffectsBounds(0, 0, 64, 48);
// Edges that cut the picture into many tiles, some of them narrow, and one tile for all of it.
constexpr int kSmallTiles = 16;
constexpr int kLargeTiles = 40;
constexpr int kWhole = 100000;

template <class T> BufferPtr softEllipse(const Rect& bounds = kAllEffectsBounds) {
    return test::softEllipse<T>(bounds);
}
using test::allEffectsRender;

// One input the invariants are checked over.
struct Scene {
    int channels;
    bool masked;
};
const Scene kScenes[] = {{3, false}, {4, false}, {4, true}};
// The opaque picture alone and the transparent one under a selection, where one of each will do.
const Scene kFewScenes[] = {{3, false}, {4, true}};

// The scenes of the tiling and seed checks: every one under the soft selection for an effect
// that draws around a selection.
std::vector<Scene> scenesOf(const test::SweepSetting& setting) {
    if (setting.drawsAroundASelection)
        return {{3, true}, {4, true}};
    return {std::begin(kScenes), std::end(kScenes)};
}

std::string sceneName(const Scene& s) {
    return std::to_string(s.channels) + " channels" + (s.masked ? ", soft selection" : "");
}

template <class T> BufferPtr sceneMask(const Scene& s) {
    return s.masked ? softEllipse<T>() : nullptr;
}

// The render under way, for a sanitizer's report: its abort skips the test's traces.
char g_renderUnderWay[512];
#if defined(__SANITIZE_ADDRESS__)
void nameTheRenderUnderWay() {
    std::fprintf(stderr, "while rendering: %s\n", g_renderUnderWay);
}
#endif

// Ends the process when one render takes far longer than any of these small
// ones may, naming it: a hung render would otherwise stall the whole run.
class HangGuard {
public:
    explicit HangGuard(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { watch(); }) {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(&nameTheRenderUnderWay);
#endif
    }
    ~HangGuard() {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(nullptr);
#endif
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    // Starts the clock for the render named what.
    void arm(std::string what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::snprintf(g_renderUnderWay, sizeof g_renderUnderWay, "%s", what.c_str());
        m_what = std::move(what);
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_armed = true;
    }
    void disarm() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            if (m_armed && std::chrono::steady_clock::now() >= m_deadline) {
                std::fprintf(stderr, "render hung: %s\n", m_what.c_str());
                std::abort();
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(200));
        }
    }

    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_armed = false;
    std::string m_what;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

// A value a control never produces, for a parameter of the given type.
struct WildValue {
    QVariant value;
    bool removed = false; // the key left out of the map
    std::string label;
};

int numberCount(const QString& text) {
    int n = 0;
    test::withNumbers(text, [&n](int, const QString&) {
        ++n;
        return QString();
    });
    return n;
}

std::vector<WildValue> wildValues(std::int32_t key) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<WildValue> values = {
        {QVariant(), false, "invalid"},
        {QVariant(), true, "missing"},
        {QVariantMap{{QStringLiteral("x"), 1}}, false, "a map"},
        {QStringLiteral("zz"), false, "text"},
    };
    const QVariant standard = parameterDefault(key);
    switch (parameterType(key)) {
    case QVariant::Int:
        // 12345: no code of a list's choices.
        for (int v : {std::numeric_limits<int>::min(), -1, std::numeric_limits<int>::max(), 12345})
            values.push_back({v, false, std::to_string(v)});
        values.push_back({nan, false, "nan"});
        break;
    case QVariant::Double:
        for (double v : {nan, inf, -1e30, -1.0})
            values.push_back({v, false, std::to_string(v)});
        break;
    case QVariant::Bool:
        values.push_back({7, false, "7"});
        break;
    case QVariant::String: {
        const QString text = standard.toString();
        values.push_back({QString(), false, "empty"});
        values.push_back({text.left(text.size() / 2), false, "cut short"});
        static const char* const specials[] = {"nan", "-inf", "1e30", "-1", "0"};
        // Every number at once replaced by each special value, then each number alone by one.
        if (numberCount(text) > 0) {
            for (const char* special : specials)
                values.push_back(
                    {test::withNumbers(
                         text, [special](int, const QString&) { return QString::fromLatin1(special); }),
                     false, std::string("all ") + special});
            const int n = numberCount(text);
            for (int i = 0; i < n; ++i) {
                const char* special = specials[i % std::size(specials)];
                values.push_back({test::withNumbers(text,
                                                    [&](int at, const QString& number) {
                                                        return at == i ? QString::fromLatin1(special)
                                                                       : number;
                                                    }),
                                  false, "number " + std::to_string(i) + " " + special});
            }
        }
        break;
    }
    default:
        break;
    }
    // One past each end of the range the effect renders soundly.
    const ParameterLimits limits = parameterLimits(key);
    const ParameterSpec* tableRow = findParameterSpec(key);
    const auto atTheEnds = [&](const ValueRange& range, const std::function<QVariant(double)>& make) {
        if (std::isfinite(range.low))
            values.push_back({make(range.low - 1), false, "below " + std::to_string(range.low)});
        if (std::isfinite(range.high))
            values.push_back({make(range.high + 1), false, "above " + std::to_string(range.high)});
    };
    if (tableRow && tableRow->kind == ParameterKind::Size) {
        atTheEnds(limits.value, [](double v) { return ScaledValue(ScaledValue::kAdaptive, v).toString(); });
        atTheEnds(limits.fixedValue, [](double v) { return ScaledValue(ScaledValue::kFixed, v).toString(); });
    } else if (parameterType(key) == QVariant::Int) {
        atTheEnds(limits.value, [](double v) {
            return static_cast<int>(std::clamp(v, double(std::numeric_limits<int>::min()),
                                               double(std::numeric_limits<int>::max())));
        });
    } else if (parameterType(key) == QVariant::Double) {
        atTheEnds(limits.value, [](double v) { return v; });
    }
    return values;
}

class AllEffects : public ::testing::TestWithParam<EffectIdentity> {
protected:
    void SetUp() override {
        m_setting = test::sweepSetting(GetParam().code);
        m_preferences = std::make_unique<test::PinnedPreferences>(m_setting.preferences);
        m_settings = test::sweepParameters(m_setting);
    }
    void TearDown() override { m_preferences.reset(); }

    // Calls check(parameters) under each of the effect's settings.
    template <class Check> void underEachSetting(Check check) {
        for (std::size_t i = 0; i < m_settings.size(); ++i) {
            SCOPED_TRACE(test::settingName(m_setting, i));
            check(m_settings[i]);
        }
    }

    test::SweepSetting m_setting;
    std::unique_ptr<test::PinnedPreferences> m_preferences;
    std::vector<ParameterMap> m_settings;
};

template <class T>
void expectSameForAnyTilingAndThreads(const test::SweepSetting& setting, const ParameterMap& parameters) {
    struct Cut {
        int tileEdge;
        int threads;
    };
    const Cut cuts[] = {{kWhole, 7}, {kSmallTiles, 3}, {kLargeTiles, 1}};
    for (const Scene& scene : scenesOf(setting)) {
        SCOPED_TRACE(sceneName(scene));
        const BufferPtr input = test::rampPicture<T>(kAllEffectsBounds, scene.channels);
        const BufferPtr mask = sceneMask<T>(scene);
        const BufferPtr whole = allEffectsRender<T>(test::umbrella(), input, parameters, mask, kWhole, 1);
        EXPECT_FALSE(test::sameSamples(*whole, *input)) << "the render left the picture as it was";
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(testing::Message() << "tiles " << cut.tileEdge << ", threads " << cut.threads);
            const BufferPtr out =
                allEffectsRender<T>(test::umbrella(), input, parameters, mask, cut.tileEdge, cut.threads);
            EXPECT_TRUE(test::sameSamples(*whole, *out));
        }
    }
}

TEST_P(AllEffects, SamePixelsForAnyTilingAndThreadCount) {
    underEachSetting([this](const ParameterMap& p) {
        expectSameForAnyTilingAndThreads<uchar>(m_setting, p);
        expectSameForAnyTilingAndThreads<ushort>(m_setting, p);
    });
}

// Whether another seed changed the pixels of every scene.
template <class T>
bool expectSeedRepeats(const test::SweepSetting& setting, const ParameterMap& parameters,
                       std::int32_t seedKey) {
    bool changes = true;
    for (const Scene& scene : scenesOf(setting)) {
        SCOPED_TRACE(sceneName(scene));
        const BufferPtr input = test::rampPicture<T>(kAllEffectsBounds, scene.channels);
        const BufferPtr mask = sceneMask<T>(scene);
        const std::shared_ptr<Filter> filter = test::umbrella();
        const BufferPtr first = allEffectsRender<T>(filter, input, parameters, mask, kWhole, 3);
        if (seedKey) {
            ParameterMap reseeded = parameters;
            reseeded.insert(seedKey, parameters.value(seedKey).toInt() + 1);
            const BufferPtr other = allEffectsRender<T>(filter, input, reseeded, mask, kWhole, 3);
            changes = changes && !test::sameSamples(*first, *other);
        }
        // Again on the filter that rendered the other seed, and on a fresh one.
        EXPECT_TRUE(
            test::sameSamples(*first, *allEffectsRender<T>(filter, input, parameters, mask, kWhole, 3)));
        EXPECT_TRUE(test::sameSamples(
            *first, *allEffectsRender<T>(test::umbrella(), input, parameters, mask, kWhole, 3)));
    }
    return changes;
}

TEST_P(AllEffects, SameSeedRepeatsAndAnotherSeedChanges) {
    const std::int32_t seedKey = test::seedKeyOf(m_setting);
    bool changes = false;
    underEachSetting([&](const ParameterMap& p) {
        const bool changes8 = expectSeedRepeats<uchar>(m_setting, p, seedKey);
        const bool changes16 = expectSeedRepeats<ushort>(m_setting, p, seedKey);
        changes = changes || (changes8 && changes16);
    });
    if (seedKey) {
        EXPECT_TRUE(changes) << "another seed gave the same pixels under every setting";
    }
}

// How far an 8-bit render lies below and above its 16-bit twin reduced to 8 bits. With
// alpha, colours count as much as they show: premultiplied, and alpha with them.
test::DepthDifference depthDifference(const VTImageBuffer& out8, const VTImageBuffer& out16) {
    if (out8.channels < 4)
        return test::depthDifference(out8, out16);
    test::DepthDifference d;
    for (int y = out8.bounds.top; y < out8.bounds.bottom; ++y)
        for (int x = out8.bounds.left; x < out8.bounds.right; ++x) {
            const uchar* p8 = out8.pixelAddress(x, y);
            const ushort* p16 = reinterpret_cast<const ushort*>(out16.pixelAddress(x, y));
            for (int c = 0; c < 4; ++c) {
                const double weight8 = c == 3 ? 1.0 : p8[3] / 255.0;
                const double weight16 = c == 3 ? 1.0 : p16[3] / 32768.0;
                const long a = std::lround(p8[c] * weight8);
                const long b = std::lround(p16[c] * weight16 * 255.0 / 32768.0);
                d.below = std::max(d.below, static_cast<int>(b - a));
                d.above = std::max(d.above, static_cast<int>(a - b));
            }
        }
    return d;
}

TEST_P(AllEffects, SixteenBitsReducedStayNearEightBits) {
    underEachSetting([&](const ParameterMap& p) {
        for (const Scene& scene : kFewScenes) {
            SCOPED_TRACE(sceneName(scene));
            const BufferPtr out8 = allEffectsRender<uchar>(
                test::umbrella(), test::rampPicture<uchar>(kAllEffectsBounds, scene.channels), p,
                sceneMask<uchar>(scene), kWhole, 3);
            const BufferPtr out16 = allEffectsRender<ushort>(
                test::umbrella(), test::rampPicture<ushort>(kAllEffectsBounds, scene.channels), p,
                sceneMask<ushort>(scene), kWhole, 3);
            const test::DepthDifference d = depthDifference(*out8, *out16);
            EXPECT_LE(d.below, m_setting.depthBelow);
            EXPECT_LE(d.above, m_setting.depthAbove);
        }
    });
}

// Pixels at (x, y) of a and b whose samples differ, counted where inside says.
template <class Inside> int changedWhere(const VTImageBuffer& a, const VTImageBuffer& b, Inside inside) {
    const std::size_t bytes = static_cast<std::size_t>(a.elementSize) * a.channels;
    int n = 0;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        for (int x = a.bounds.left; x < a.bounds.right; ++x)
            n += inside(x, y) && std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y), bytes) != 0;
    return n;
}

template <class T>
void expectOutputInsideTheSelection(const test::SweepSetting& setting, const ParameterMap& p, int channels) {
    const BufferPtr input = test::rampPicture<T>(kAllEffectsBounds, channels);
    // The left columns selected over the whole picture.
    const int column = kAllEffectsBounds.width() * 3 / 5;
    const BufferPtr out = allEffectsRender<T>(
        test::umbrella(), input, p, test::leftColumnsMask<T>(kAllEffectsBounds, column), kLargeTiles, 3);
    if (setting.changesFullySelected) {
        EXPECT_GT(changedWhere(*out, *input, [&](int x, int) { return x < column; }), 0);
    }
    if (setting.keepsToSelection) {
        EXPECT_EQ(changedWhere(*out, *input, [&](int x, int) { return x >= column; }), 0)
            << "pixels changed outside the selection";
    }

    // A selection smaller than the picture: nothing changes outside the rectangle the
    // effect says it draws into, nor, for an effect kept to the selection, outside the selection.
    const Rect selection(16, 12, 48, 36);
    const BufferPtr mask = softEllipse<T>(selection);
    const BufferPtr inner = allEffectsRender<T>(test::umbrella(), input, p, mask, kLargeTiles, 3);
    const Rect reach = test::umbrella()
                           ->outputRectForInput(selection, kAllEffectsBounds, 1.0, p)
                           .intersected(kAllEffectsBounds);
    EXPECT_GT(changedWhere(*inner, *input,
                           [&](int x, int y) {
                               return selection.contains(IntPoint{x, y});
                           }),
              0);
    EXPECT_EQ(changedWhere(*inner, *input,
                           [&](int x, int y) {
                               return !reach.contains(IntPoint{x, y});
                           }),
              0)
        << "pixels changed outside the output rectangle";
    if (setting.keepsToSelection) {
        EXPECT_EQ(changedWhere(*inner, *input,
                               [&](int x, int y) {
                                   return !selection.contains(IntPoint{x, y}) ||
                                          *reinterpret_cast<const T*>(mask->pixelAddress(x, y)) == 0;
                               }),
                  0)
            << "pixels changed outside the selection";
    }
}

TEST_P(AllEffects, OutputStaysInsideTheSelection) {
    underEachSetting([&](const ParameterMap& setting) {
        ParameterMap p = setting;
        for (const auto& pin : m_setting.selectionPins)
            p.insert(pin.first, pin.second);
        for (int channels : m_setting.selectionChannels) {
            SCOPED_TRACE(testing::Message() << channels << " channels");
            expectOutputInsideTheSelection<uchar>(m_setting, p, channels);
            expectOutputInsideTheSelection<ushort>(m_setting, p, channels);
        }
    });
}

// A picture small enough for many stored values: 8 bits plain, or 16 bits with alpha under
// a soft selection; the depths take turns, so that each parameter meets both within its
// few values.
class SmallRenders {
public:
    SmallRenders()
        : m_input8(test::rampPicture<uchar>(kBounds, 3)), m_input16(test::rampPicture<ushort>(kBounds, 4)),
          m_mask16(softEllipse<ushort>(kBounds)), m_filter(test::umbrella()),
          m_guard(std::chrono::seconds(60)) {}

    VTResult render(const ParameterMap& p, const std::string& what) {
        VTResult r = kResultDone;
        if (m_count++ % 2 == 0) {
            m_guard.arm(what + ", 8 bits");
            allEffectsRender<uchar>(m_filter, m_input8, p, nullptr, kWhole, 1, &r);
        } else {
            m_guard.arm(what + ", 16 bits with a selection");
            allEffectsRender<ushort>(m_filter, m_input16, p, m_mask16, kWhole, 1, &r);
        }
        m_guard.disarm();
        return r;
    }
    int count() const { return m_count; }

private:
    static inline const Rect kBounds{0, 0, 24, 18};
    BufferPtr m_input8, m_input16, m_mask16;
    std::shared_ptr<Filter> m_filter;
    HangGuard m_guard;
    int m_count = 0;
};

// Stored settings the controls never produce, from a preset or a host: every one
// renders to the end or fails cleanly.
TEST_P(AllEffects, WildValuesRenderWithoutCrashOrHang) {
    const std::string effect = GetParam().displayName;
    SmallRenders renders;
    for (std::int32_t key : test::effectKeys(m_setting.code)) {
        for (const WildValue& wild : wildValues(key)) {
            const std::string what = effect + ", " + parameterDisplayName(key).toStdString() + " (" +
                                     std::to_string(static_cast<std::uint32_t>(key)) + ") " + wild.label;
            SCOPED_TRACE(what);
            ParameterMap p = m_settings.front();
            if (wild.removed)
                p.remove(key);
            else
                p.insert(key, wild.value);
            const VTResult r = renders.render(p, what);
            EXPECT_TRUE(r == kResultDone || r == kResultFailed || r == kResultOutOfMemory) << r;
        }
    }
    EXPECT_GT(renders.count(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
// The most heap held at once since the last reset, over every thread, from the
// sanitizer's allocation hooks.
std::atomic<std::int64_t> g_heldBytes{0};
std::atomic<std::int64_t> g_peakBytes{0};
void countAllocation(const volatile void*, std::size_t size) {
    const std::int64_t held = g_heldBytes += std::int64_t(size);
    std::int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
    while (held > peak && !g_peakBytes.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}
void countRelease(const volatile void* p) {
    g_heldBytes -= std::int64_t(__sanitizer_get_allocated_size(p));
}
struct HeapPeak {
    HeapPeak() {
        installed = __sanitizer_install_malloc_and_free_hooks(&countAllocation, &countRelease) != 0;
    }
    void reset() { g_peakBytes = start = g_heldBytes.load(); }
    std::int64_t sinceReset() const { return g_peakBytes - start; }
    bool installed = false;
    std::int64_t start = 0;
};
#else
struct HeapPeak {
    void reset() {}
    std::int64_t sinceReset() const { return 0; }
    bool installed = false;
};
#endif

// Every number and size far beyond either end of the range the effect renders soundly, as a
// hand-edited preset may have it ("10000 FSad" for a width of 0..1000 % once asked for a
// terabyte): the render holds it to that end, and a picture this small then renders within
// a few hundred megabytes whatever the effect.
TEST_P(AllEffects, RangeEndsAndFarBeyondRenderWithinTheirMemory) {
    constexpr std::int64_t kWorkingMemoryBound = std::int64_t(512) << 20;
    static HeapPeak heap;
    const std::string effect = GetParam().displayName;
    SmallRenders renders;
    const auto render = [&](const ParameterMap& p, const std::string& what) {
        SCOPED_TRACE(what);
        heap.reset();
        const VTResult r = renders.render(p, what);
        EXPECT_TRUE(r == kResultDone || r == kResultOutOfMemory) << r;
        EXPECT_LE(heap.sinceReset(), kWorkingMemoryBound);
    };
    // A value of the row at v: sizes in the given mode, integers as an int holds them.
    const auto valueAt = [](const ParameterSpec& row, double v, bool fixed) -> QVariant {
        if (row.kind == ParameterKind::Size)
            return ScaledValue(fixed ? ScaledValue::kFixed : ScaledValue::kAdaptive, v).toString();
        if (row.kind == ParameterKind::Integer)
            return int(std::clamp(v, -2147483648.0, 2147483647.0));
        return v;
    };
    // Every one far beyond its high end at once, as in the preset that once asked for a
    // terabyte (a width in percent and a smoothness past their ends together).
    ParameterMap all = m_settings.front();
    for (std::int32_t key : test::effectKeys(m_setting.code)) {
        const ParameterSpec* row = findParameterSpec(key);
        if (!row || (row->kind != ParameterKind::Integer && row->kind != ParameterKind::Number &&
                     row->kind != ParameterKind::Size))
            continue;
        all.insert(key, valueAt(*row, 1e9, false));
        // Far beyond either end, which renders as that end: the ends and beyond in a few renders.
        for (const bool fixed : {false, true}) {
            if (fixed && row->kind != ParameterKind::Size)
                continue;
            const double low = fixed ? row->range.fixedLow : row->range.low;
            const double high = fixed ? row->range.fixedHigh : row->range.high;
            for (const double v : {-1e9, 1e9}) {
                if (!std::isfinite(v < 0 ? low : high))
                    continue;
                ParameterMap p = m_settings.front();
                p.insert(key, valueAt(*row, v, fixed));
                render(p, effect + ", " + row->name + (fixed ? " fixed " : " ") + std::to_string(v));
            }
        }
    }
    // Twice in a row: once in each depth.
    render(all, effect + ", every number and size at 1e9");
    render(all, effect + ", every number and size at 1e9");
}

std::string effectName(const testing::TestParamInfo<EffectIdentity>& info) {
    return test::effectTestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Rendering, AllEffects, ::testing::ValuesIn(test::renderingEffects()), effectName);

// The registry's word that an effect renders is what its pipelines do: an effect
// that gains stages is marked, and so swept.
TEST(AllEffectsRegistry, RendersFlagMatchesThePipelines) {
    const auto umbrella = std::dynamic_pointer_cast<LustraneFilter>(test::umbrella());
    ASSERT_TRUE(umbrella);
    int rendering = 0;
    for (const EffectIdentity& identity : registeredEffects()) {
        SCOPED_TRACE(identity.displayName);
        const std::shared_ptr<Filter> effect = umbrella->effectFilter(identity.code);
        ASSERT_TRUE(effect);
        const ParameterMap p = test::sweepParameters(test::sweepSetting(identity.code)).front();
        ASSERT_TRUE(effect->renderPipeline8() && effect->renderPipeline16());
        effect->renderPipeline8()->buildStages(p);
        effect->renderPipeline16()->buildStages(p);
        EXPECT_EQ(!effect->renderPipeline8()->stages().empty(), identity.renders);
        EXPECT_EQ(!effect->renderPipeline16()->stages().empty(), identity.renders);
        rendering += identity.renders;
    }
    EXPECT_EQ(static_cast<std::size_t>(rendering), test::renderingEffects().size());
    EXPECT_GT(rendering, 0);
}

// Every row of the table names a registered effect, so that none outlives its effect.
TEST(AllEffectsRegistry, EverySweepSettingNamesARenderingEffect) {
    for (const test::SweepSetting& row : test::sweepSettings()) {
        const EffectIdentity* identity = registeredEffect(row.code);
        ASSERT_TRUE(identity) << row.code;
        EXPECT_TRUE(identity->renders) << identity->displayName;
        EXPECT_STRNE(row.why, "") << identity->displayName;
    }
}

// A row's preferences hold for the checks and leave the earlier ones as they were.
TEST(AllEffectsRegistry, PinnedPreferencesComeBackAfterTheChecks) {
    QSettings settings;
    settings.setValue(QStringLiteral("FilterDialog/Output On New Layer"), 2);
    {
        const test::PinnedPreferences pinned(
            {{"FilterDialog", "Output On New Layer", 1}, {"FilterDialog", "Sweep Only", 5}});
        EXPECT_EQ(QSettings().value(QStringLiteral("FilterDialog/Output On New Layer")).toInt(), 1);
        EXPECT_EQ(QSettings().value(QStringLiteral("FilterDialog/Sweep Only")).toInt(), 5);
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("FilterDialog/Output On New Layer")).toInt(), 2);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("FilterDialog/Sweep Only")));
    settings.remove(QStringLiteral("FilterDialog/Output On New Layer"));
}

} // namespace
