#pragma once

// A hand-made render of one coat pattern: parameters, context, input and pattern image.

#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "filter/values/ScaledValue.h"
#include "image/AbortTester.h"
#include "image/RenderException.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane {
namespace coattest {

// Base and spot colours far apart in every channel.
constexpr int kBase[3] = {236, 200, 120};
constexpr int kSpot[3] = {40, 24, 16};

struct CoatSettings {
    double spacing = 28; // fixed pixels
    int size = 70;
    int variation = 50;
    int seed = 1;
    bool tile = false;
};

inline ParameterMap coatParameters(const CoatSettings& s) {
    using namespace animalfur;
    ParameterMap map;
    map.insert(BaseColor, QStringLiteral("RGB: %1 %2 %3 ").arg(kBase[0]).arg(kBase[1]).arg(kBase[2]));
    map.insert(SpotColor, QStringLiteral("RGB: %1 %2 %3 ").arg(kSpot[0]).arg(kSpot[1]).arg(kSpot[2]));
    map.insert(PatternSpacing, ScaledValue(ScaledValue::kFixed, s.spacing).toString());
    map.insert(SpotSize, s.size);
    map.insert(PatternVariation, s.variation);
    map.insert(RandomSeed, s.seed);
    map.insert(SeamlessTile, s.tile);
    return map;
}

// Aborts from the given poll on, counting the polls.
class CountingAbortTester : public AbortTester {
public:
    explicit CountingAbortTester(long abortAt = -1) : m_abortAt(abortAt) {}
    bool isAborted() const override {
        const long n = ++m_polls;
        return m_abortAt >= 0 && n >= m_abortAt;
    }
    long polls() const { return m_polls; }

private:
    long m_abortAt;
    mutable std::atomic<long> m_polls{0};
};

class RecordingSink : public ProgressUpdateSink {
public:
    void update(double value) override { values.push_back(value); }
    std::vector<double> values;
};

using CoatFunction8 = void (*)(const AnimalFurPatternCall<uchar>&);
using CoatFunction16 = void (*)(const AnimalFurPatternCall<ushort>&);

template <class T> struct CoatFunction;
template <> struct CoatFunction<uchar> { using type = CoatFunction8; };
template <> struct CoatFunction<ushort> { using type = CoatFunction16; };

// One render of a coat over a width × height area at a preview scale. The pattern
// image covers part (render pixels; all of the render rectangle by default), with an
// opaque alpha unless alphaOf says otherwise.
template <class T> struct CoatRender {
    static constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

    ParameterMap parameters;
    RenderContext<T> context;
    std::unique_ptr<Image<T>> input;
    std::unique_ptr<Image<T>> pattern;
    CountingAbortTester abortTester;
    RecordingSink sink;

    CoatRender(const CoatSettings& s, int width, int height, double scale = 1.0, Rect part = Rect(),
               long abortAt = -1)
        : parameters(coatParameters(s)), abortTester(abortAt) {
        const Rect full(0, 0, width, height);
        context.imageBounds = full;
        context.maskRect = full;
        context.wholeImageBounds = full;
        const Rect scaled(0, 0, int(std::ceil(width / scale)), int(std::ceil(height / scale)));
        context.scaledImageBounds = scaled;
        context.scaledMaskRect = scaled;
        context.outputRect = scaled;
        context.parameters = &parameters;
        context.abortTester = &abortTester;
        context.inverseScale = scale;
        if (part.isEmpty())
            part = scaled;
        input = std::make_unique<Image<T>>(PixelFormat::rgb(true), part);
        pattern = std::make_unique<Image<T>>(PixelFormat::rgb(true), part);
        setAlpha([](int, int) { return kFull; });
    }

    template <class F> void setAlpha(F alphaOf) {
        for (int y = pattern->bounds().top; y < pattern->bounds().bottom; ++y)
            for (int x = pattern->bounds().left; x < pattern->bounds().right; ++x) {
                T* p = pattern->pixelPtr(x, y);
                p[0] = p[1] = p[2] = T(0);
                p[3] = T(alphaOf(x, y));
            }
    }

    void run(typename CoatFunction<T>::type coat, double from = 0.0, double to = 1.0) {
        const AnimalFurCoatParameters read = AnimalFurCoatParameters::read(context);
        coat(AnimalFurPatternCall<T>{context, read, &sink, *input, *pattern, from, to});
    }

    const T* at(int x, int y) const { return pattern->pixelPtr(x, y); }
    // The colour sample c at (x, y) on the 8-bit scale.
    double level(int x, int y, int c) const { return double(at(x, y)[c]) * 255.0 / kFull; }
    // 0 at the base colour, 1 at the spot colour, by the red channel.
    double spotness(int x, int y) const { return (kBase[0] - level(x, y, 0)) / double(kBase[0] - kSpot[0]); }
    bool isBase(int x, int y, double tolerance = 1.0) const {
        for (int c = 0; c < 3; ++c)
            if (std::fabs(level(x, y, c) - kBase[c]) > tolerance)
                return false;
        return true;
    }
    bool isSpot(int x, int y, double tolerance = 1.0) const {
        for (int c = 0; c < 3; ++c)
            if (std::fabs(level(x, y, c) - kSpot[c]) > tolerance)
                return false;
        return true;
    }
    // Share of the pattern's pixels in the spot colour.
    double spotShare() const {
        long n = 0, spots = 0;
        for (int y = pattern->bounds().top; y < pattern->bounds().bottom; ++y)
            for (int x = pattern->bounds().left; x < pattern->bounds().right; ++x, ++n)
                spots += isSpot(x, y, 2.0);
        return n ? double(spots) / double(n) : 0.0;
    }
    std::vector<T> samples() const {
        std::vector<T> out;
        for (int y = pattern->bounds().top; y < pattern->bounds().bottom; ++y)
            for (int x = pattern->bounds().left; x < pattern->bounds().right; ++x)
                out.insert(out.end(), at(x, y), at(x, y) + 4);
        return out;
    }

    // For looking at a coat: the colour channels as a PNG; rolled by half its size, a seamless
    // coat shows its seams in the middle.
    bool savePng(const QString& path, bool rolled = false) const {
        const Rect b = pattern->bounds();
        QImage image(b.width(), b.height(), QImage::Format_RGB32);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const int left = b.left + x, top = b.top + y;
                const int u = rolled ? (x + b.width() / 2) % b.width() : x;
                const int v = rolled ? (y + b.height() / 2) % b.height() : y;
                image.setPixel(
                    u, v, qRgb(int(level(left, top, 0)), int(level(left, top, 1)), int(level(left, top, 2))));
            }
        return image.save(path);
    }
};

// Mean spotness of the s × s block of a full render under pixel (x, y) of a scale-s render.
template <class T> double blockSpotness(const CoatRender<T>& full, int x, int y, int s) {
    double sum = 0.0;
    for (int dy = 0; dy < s; ++dy)
        for (int dx = 0; dx < s; ++dx)
            sum += full.spotness(x * s + dx, y * s + dy);
    return sum / (s * s);
}

// Share of the pixels of a scale-s render whose spotness differs from the mean of the full
// render's block under it by more than 0.5: a coat that keeps its place and size across
// scales differs only along mark edges.
template <class T> double scaleMismatch(const CoatRender<T>& full, const CoatRender<T>& preview, int s) {
    const Rect b = preview.pattern->bounds();
    long n = 0, bad = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x, ++n)
            if (std::fabs(preview.spotness(x, y) - blockSpotness(full, x, y, s)) > 0.5)
                ++bad;
    return double(bad) / double(n);
}

struct Coat {
    CoatFunction8 draw8;
    CoatFunction16 draw16;
};

template <class T> typename CoatFunction<T>::type drawOf(const Coat& coat) {
    if constexpr (sizeof(T) == 1)
        return coat.draw8;
    else
        return coat.draw16;
}

inline std::vector<uchar> render8(const Coat& coat, const CoatSettings& s, int w = 200, int h = 150) {
    CoatRender<uchar> r(s, w, h);
    r.run(coat.draw8);
    return r.samples();
}

// The seed alone decides the coat: the same seed repeats every pixel, another changes it.
inline void expectSeedDecidesTheCoat(const Coat& coat, CoatSettings s) {
    for (bool tile : {false, true}) {
        SCOPED_TRACE(tile ? "seamless" : "plain");
        s.tile = tile;
        const std::vector<uchar> first = render8(coat, s);
        EXPECT_EQ(first, render8(coat, s));
        CoatSettings other = s;
        other.seed = s.seed + 1;
        const std::vector<uchar> changed = render8(coat, other);
        ASSERT_EQ(changed.size(), first.size());
        long differing = 0;
        for (std::size_t i = 0; i < first.size(); ++i)
            differing += first[i] != changed[i];
        EXPECT_GT(differing, long(first.size() / 20));
    }
}

// The coat paints colour only: an alpha full of distinct values survives, and where it is
// opaque the 8- and 16-bit coats agree within two levels.
inline void expectColourOnlyAndDepthsAgree(const Coat& coat, const CoatSettings& s) {
    auto alphaOf = [](int x, int y) { return x < 100 ? 255 : (x * 13 + y * 7) % 256; };
    CoatRender<uchar> r8(s, 200, 150);
    CoatRender<ushort> r16(s, 200, 150);
    r8.setAlpha(alphaOf);
    r16.setAlpha([&](int x, int y) { return alphaOf(x, y) * 32768 / 255; });
    r8.run(coat.draw8);
    r16.run(coat.draw16);
    long spots = 0, bases = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(r8.at(x, y)[3], alphaOf(x, y)) << x << "," << y;
            ASSERT_EQ(r16.at(x, y)[3], alphaOf(x, y) * 32768 / 255) << x << "," << y;
            if (x >= 100)
                continue;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(r8.level(x, y, c), r16.level(x, y, c), 2.0) << x << "," << y << " channel " << c;
            spots += r8.isSpot(x, y);
            bases += r8.isBase(x, y);
        }
    // Both colours show: the coat is neither blank nor solid.
    EXPECT_GT(spots, 100);
    EXPECT_GT(bases, 100);
}

// Tasks paint their own parts of one coat: parts equal the whole.
inline void expectPartsMatchTheWhole(const Coat& coat, CoatSettings s) {
    for (bool tile : {false, true}) {
        SCOPED_TRACE(tile ? "seamless" : "plain");
        s.tile = tile;
        CoatRender<ushort> whole(s, 200, 150);
        whole.run(coat.draw16);
        for (const Rect& part : {Rect(0, 0, 90, 150), Rect(90, 40, 200, 150), Rect(30, 70, 31, 71)}) {
            CoatRender<ushort> r(s, 200, 150, 1.0, part);
            r.run(coat.draw16);
            for (int y = part.top; y < part.bottom; ++y)
                for (int x = part.left; x < part.right; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(r.at(x, y)[c], whole.at(x, y)[c]) << x << "," << y;
        }
    }
}

// A preview at scale 2 or 4 shows the final coat scaled down: it differs from the final
// render's block means along mark edges only, far less than a coat of another seed does.
inline void expectPreviewsShowTheSameCoat(const Coat& coat, CoatSettings s) {
    for (bool tile : {false, true}) {
        s.tile = tile;
        CoatRender<uchar> full(s, 400, 240);
        full.run(coat.draw8);
        CoatSettings other = s;
        other.seed = s.seed + 7;
        for (int scale : {2, 4}) {
            SCOPED_TRACE(testing::Message() << (tile ? "seamless" : "plain") << " at scale " << scale);
            CoatRender<uchar> preview(s, 400, 240, scale);
            preview.run(coat.draw8);
            CoatRender<uchar> stranger(other, 400, 240, scale);
            stranger.run(coat.draw8);
            const double same = scaleMismatch(full, preview, scale);
            const double strange = scaleMismatch(full, stranger, scale);
            EXPECT_LT(same, 0.15);
            EXPECT_GT(strange, 3 * same);
        }
    }
}

// Progress stays inside the given range, never goes back, and reaches its second half.
inline void expectProgressInRange(const Coat& coat, const CoatSettings& s) {
    CoatRender<uchar> r(s, 200, 150);
    r.run(coat.draw8, 0.25, 0.75);
    ASSERT_FALSE(r.sink.values.empty());
    for (std::size_t i = 0; i < r.sink.values.size(); ++i) {
        EXPECT_GE(r.sink.values[i], 0.25);
        EXPECT_LE(r.sink.values[i], 0.75);
        if (i) {
            EXPECT_GE(r.sink.values[i], r.sink.values[i - 1]);
        }
    }
    EXPECT_GT(r.sink.values.back(), 0.5);
}

// Settings no control offers, from presets or scripts: the coat is clamped, never crashes
// or hangs, and paints only colours between base and spot.
inline void expectOutOfRangeSettingsAreClamped(const Coat& coat) {
    struct Case {
        const char* name;
        double spacing;
        int size;
        int variation;
        bool seamlessToo;
    };
    // The wildest case runs plain only: seamless, spots of a 1000-pixel spacing on a 120-pixel
    // tile with rims wobbling by almost their radius cost tens of millions of samples.
    const Case cases[] = {
        {"zero spacing", 0, 70, 50, true},
        {"negative spacing", -40, 70, 50, true},
        {"sub-pixel spacing", 0.01, 70, 50, true},
        {"huge spacing", 1e12, 70, 50, true},
        {"huge spot size", 28, 100000, 50, true},
        {"negative spot size", 28, -300, 50, true},
        {"huge variation", 28, 70, 100000, true},
        {"negative variation", 28, 70, -100000, true},
        {"all at once", 1e12, 100000, 100000, false},
        {"all at once, tamer variation", 1e12, 100000, 40, true},
    };
    for (const Case& c : cases)
        for (bool tile : {false, true}) {
            if (tile && !c.seamlessToo)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << (tile ? " (seamless)" : ""));
            CoatSettings s;
            s.spacing = c.spacing;
            s.size = c.size;
            s.variation = c.variation;
            s.tile = tile;
            CoatRender<ushort> r(s, 120, 90);
            r.run(coat.draw16);
            for (int y = 0; y < 90; ++y)
                for (int x = 0; x < 120; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const double v = r.level(x, y, ch);
                        ASSERT_GE(v, std::min(kBase[ch], kSpot[ch]) - 1.0) << x << "," << y;
                        ASSERT_LE(v, std::max(kBase[ch], kSpot[ch]) + 1.0) << x << "," << y;
                    }
        }
}

// For looking at a coat by eye: LUSTRANE_COAT_PNG=<folder> writes 600 × 400 coats there.
inline void saveCoatsForViewing(const Coat& coat, const char* name) {
    const QByteArray folder = qgetenv("LUSTRANE_COAT_PNG");
    if (folder.isEmpty())
        GTEST_SKIP() << "set LUSTRANE_COAT_PNG to a folder to write the coats";
    struct Look {
        const char* suffix;
        CoatSettings settings;
    };
    const Look looks[] = {
        {"default", {28, 70, 50, 1, false}},
        {"small-still", {40, 20, 0, 2, false}},
        {"large-wild", {60, 100, 100, 3, false}},
        {"seamless", {50, 70, 50, 4, true}},
    };
    for (const Look& look : looks) {
        for (int scale : {1, 2}) {
            CoatRender<uchar> r(look.settings, 600, 400, scale);
            r.run(coat.draw8);
            const QString path = QStringLiteral("%1/%2-%3-s%4.png")
                                     .arg(QString::fromLocal8Bit(folder), name, look.suffix)
                                     .arg(scale);
            EXPECT_TRUE(r.savePng(path)) << path.toStdString();
            if (look.settings.tile) {
                EXPECT_TRUE(r.savePng(QString(path).replace(".png", "-rolled.png"), true));
            }
        }
    }
}

} // namespace coattest
} // namespace lustrane
