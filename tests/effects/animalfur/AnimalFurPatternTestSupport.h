#pragma once

#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "filter/values/ScaledValue.h"
#include "image/AbortTester.h"
#include "image/ProgressUpdateSink.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace furtest {

using namespace lustrane;

// The coat's settings as a preset would bring them, with colours far apart.
struct PresetCoat {
    double spacing = 28.0; // fixed, full-resolution pixels
    int size = 70;
    int variation = 50;
    int seed = 1;
    bool tile = false;
    QString base = QStringLiteral("RGB: 240 200 80 ");
    QString spot = QStringLiteral("RGB: 20 10 0 ");

    ParameterMap parameters() const {
        ParameterMap map;
        map.insert(animalfur::BaseColor, base);
        map.insert(animalfur::SpotColor, spot);
        map.insert(animalfur::PatternSpacing, ScaledValue(ScaledValue::kFixed, spacing).toString());
        map.insert(animalfur::SpotSize, size);
        map.insert(animalfur::PatternVariation, variation);
        map.insert(animalfur::RandomSeed, seed);
        map.insert(animalfur::SeamlessTile, tile);
        return map;
    }
};

// Counts the polls and aborts at poll abortAt (never when 0).
class CountingAbortTester : public AbortTester {
public:
    explicit CountingAbortTester(long abortAt = 0) : m_abortAt(abortAt) {}
    bool isAborted() const override { return m_abortAt > 0 && m_polls >= m_abortAt; }
    void checkAbort() const override {
        ++m_polls;
        AbortTester::checkAbort();
    }
    long polls() const { return m_polls; }

private:
    long m_abortAt;
    mutable long m_polls = 0;
};

class RecordingSink : public ProgressUpdateSink {
public:
    void update(double value) override { values.push_back(value); }
    std::vector<double> values;
};

template <class T> constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

// A marker alpha that varies per pixel, so a write to it shows.
template <class T> T markerAlpha(int x, int y) {
    return static_cast<T>(kFull<T> - (x * 7 + y * 3) % 5);
}

// One call of a coat over an image of width × height full-resolution pixels, rendered at
// 1 / scale; the pattern image is RGB with alpha over the render rectangle.
template <class T> struct PatternRun {
    using Function = void (*)(const AnimalFurPatternCall<T>&);

    ParameterMap parameters;
    RenderContext<T> context;
    Image<T> input;
    Image<T> pattern;

    PatternRun(const PresetCoat& coat, int width, int height, double scale = 1.0)
        : parameters(coat.parameters()), input(PixelFormat::rgb(true), Rect(0, 0, 1, 1)),
          pattern(PixelFormat::rgb(true), scaledRect(width, height, scale)) {
        context.imageBounds = context.maskRect = context.wholeImageBounds = Rect(0, 0, width, height);
        context.scaledImageBounds = context.scaledMaskRect = pattern.bounds();
        context.parameters = &parameters;
        context.inverseScale = scale;
        const Rect b = pattern.bounds();
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) {
                T* p = pattern.pixelPtr(x, y);
                p[0] = p[1] = p[2] = T(1);
                p[3] = markerAlpha<T>(x, y);
            }
    }

    static Rect scaledRect(int width, int height, double scale) {
        return Rect(0, 0, static_cast<int>(std::floor(width / scale + 0.5)),
                    static_cast<int>(std::floor(height / scale + 0.5)));
    }

    void run(Function f, const AbortTester* abortTester = nullptr, ProgressUpdateSink* sink = nullptr,
             double from = 0.0, double to = 1.0) {
        context.abortTester = abortTester;
        const AnimalFurCoatParameters read = AnimalFurCoatParameters::read(context);
        const AnimalFurPatternCall<T> call{context, read, sink, input, pattern, from, to};
        f(call);
    }

    const T* at(int x, int y) const { return pattern.pixelPtr(x, y); }
    // Samples scaled to 0..255.
    double value(int x, int y, int channel) const { return at(x, y)[channel] * 255.0 / kFull<T>; }

    bool alphaUntouched() const {
        const Rect b = pattern.bounds();
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if (at(x, y)[3] != markerAlpha<T>(x, y))
                    return false;
        return true;
    }

    // Fraction of pixels whose red is within tolerance of red (0..255).
    double shareOfRed(int red, double tolerance = 1.5) const {
        const Rect b = pattern.bounds();
        long hits = 0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                hits += std::fabs(value(x, y, 0) - red) <= tolerance;
        return double(hits) / double(std::max<long>(1, long(b.width()) * b.height()));
    }

    // Number of colour samples that differ from another run's.
    long differences(const PatternRun& other) const {
        const Rect b = pattern.bounds();
        long n = 0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                for (int c = 0; c < 3; ++c)
                    n += at(x, y)[c] != other.at(x, y)[c];
        return n;
    }

    // Red (0..255) of the full-resolution pixel that render pixel (x, y) samples at scale box.
    double redAtScale(int x, int y, int box) const { return value(x * box, y * box, 0); }

    // Mean of (base − red) / (base − spot): the share of the image the marks cover.
    double markCover(double baseRed = 240, double spotRed = 20) const {
        const Rect b = pattern.bounds();
        double s = 0.0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                s += (baseRed - value(x, y, 0)) / (baseRed - spotRed);
        return s / (double(b.width()) * b.height());
    }

    // Neighbour pairs along rows and down columns whose red differs by more than half the range:
    // the crossings of mark edges.
    void edgeCrossings(long& alongRows, long& downColumns) const {
        const Rect b = pattern.bounds();
        alongRows = downColumns = 0;
        for (int y = b.top; y + 1 < b.bottom; ++y)
            for (int x = b.left; x + 1 < b.right; ++x) {
                alongRows += std::fabs(value(x, y, 0) - value(x + 1, y, 0)) > 50;
                downColumns += std::fabs(value(x, y, 0) - value(x, y + 1, 0)) > 50;
            }
    }

    QImage toQImage() const {
        const Rect b = pattern.bounds();
        QImage image(b.width(), b.height(), QImage::Format_RGB32);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const int r = int(std::lround(value(x + b.left, y + b.top, 0)));
                const int g = int(std::lround(value(x + b.left, y + b.top, 1)));
                const int bl = int(std::lround(value(x + b.left, y + b.top, 2)));
                image.setPixel(x, y, qRgb(r, g, bl));
            }
        return image;
    }
};

// Mean absolute difference of red (0..255) between a full render sampled down by box and a render
// at scale box: the same geometry, differing only in the soft edges.
template <class T>
double downscaleDifference(const PatternRun<T>& full, const PatternRun<T>& preview, int box) {
    const Rect b = preview.pattern.bounds();
    double s = 0.0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            s += std::fabs(full.redAtScale(x, y, box) - preview.value(x, y, 0));
    return s / (double(b.width()) * b.height());
}

} // namespace furtest

namespace furtest {

// What every coat must do, whatever it draws: repeat for a seed and change with it, leave the
// alpha alone, paint every pixel from the base colour, agree between 8 and 16 bits, show the
// coat of the final render in a preview, poll abort to the end, report progress in its range,
// and survive settings no control offers.
template <class F8, class F16> void expectCoatBasics(F8 draw8, F16 draw16, const PresetCoat& coat) {
    const int w = 200, h = 150;
    {
        SCOPED_TRACE("repeatable and seeded");
        PatternRun<uchar> a(coat, w, h), b(coat, w, h);
        a.run(draw8);
        b.run(draw8);
        EXPECT_EQ(a.differences(b), 0);
        PresetCoat other = coat;
        other.seed = coat.seed + 1;
        PatternRun<uchar> c(other, w, h);
        c.run(draw8);
        EXPECT_GT(c.differences(a), long(w) * h / 20);
        EXPECT_TRUE(a.alphaUntouched());
        EXPECT_EQ(a.shareOfRed(1, 0.5), 0.0); // every pixel got the base colour first
        EXPECT_GT(a.shareOfRed(240), 0.15);
        EXPECT_GT(a.shareOfRed(20), 0.03);
    }
    {
        SCOPED_TRACE("8 and 16 bits agree");
        PatternRun<uchar> a(coat, w, h);
        PatternRun<ushort> b(coat, w, h);
        a.run(draw8);
        b.run(draw16);
        EXPECT_TRUE(b.alphaUntouched());
        // Each paint truncates its alpha and its mix at both depths; marks painted over each other
        // add up a level or two more.
        double worst = 0.0, sum = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double d = std::fabs(a.value(x, y, c) - b.value(x, y, c));
                    worst = std::max(worst, d);
                    sum += d;
                }
        EXPECT_LE(worst, 4.0);
        EXPECT_LE(sum / (3.0 * w * h), 0.5);
    }
    for (int box : {2, 4}) {
        SCOPED_TRACE(testing::Message() << "preview at scale " << box);
        // Marks a few render pixels across would be mostly soft edge, which a preview draws a
        // scale wider in full-resolution pixels; the spacing grows with the scale.
        PresetCoat scaled = coat;
        scaled.spacing = coat.spacing * box / 2;
        PatternRun<uchar> full(scaled, w * 2, h * 2), preview(scaled, w * 2, h * 2, box);
        full.run(draw8);
        preview.run(draw8);
        EXPECT_TRUE(preview.alphaUntouched());
        PresetCoat other = scaled;
        other.seed = coat.seed + 1;
        PatternRun<uchar> unrelated(other, w * 2, h * 2, box);
        unrelated.run(draw8);
        // Another coat differs by about half the colour range over much of the image; the same
        // coat only along the edges of its marks.
        const double same = downscaleDifference(full, preview, box);
        const double different = downscaleDifference(full, unrelated, box);
        EXPECT_LT(same, 0.25 * different) << same << " vs " << different;
    }
    {
        SCOPED_TRACE("abort and progress");
        CountingAbortTester counter;
        RecordingSink sink;
        PatternRun<uchar> a(coat, w, h);
        a.run(draw8, &counter, &sink, 0.03, 0.2);
        EXPECT_GT(counter.polls(), 3);
        ASSERT_FALSE(sink.values.empty());
        for (std::size_t i = 0; i < sink.values.size(); ++i) {
            EXPECT_GE(sink.values[i], 0.03);
            EXPECT_LE(sink.values[i], 0.2);
            if (i > 0) {
                EXPECT_GE(sink.values[i], sink.values[i - 1]);
            }
        }
        // Polled to the very last mark: aborting at the last poll still stops the coat.
        CountingAbortTester last(counter.polls());
        PatternRun<uchar> b(coat, w, h);
        EXPECT_THROW(b.run(draw8, &last), RenderAbortException);
        CountingAbortTester first(1);
        EXPECT_THROW(b.run(draw8, &first), RenderAbortException);
    }
    {
        SCOPED_TRACE("settings no control offers");
        struct Case {
            const char* name;
            double spacing;
            int size;
            int variation;
            bool tile;
        };
        const Case cases[] = {
            {"spacing 0", 0.0, 70, 50, false},
            {"negative spacing", -40.0, 70, 50, true},
            {"tiny spacing", 0.01, 70, 50, false},
            {"huge spacing", 1e12, 70, 50, false},
            {"huge seamless spacing", 1e12, 70, 50, true},
            {"size far out", 28.0, 5000, 50, true},
            {"negative size", 28.0, -300, 50, false},
            {"variation far out", 28.0, 70, 100000, false},
            {"negative variation", 28.0, 70, -100000, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PresetCoat bad = coat;
            bad.spacing = c.spacing;
            bad.size = c.size;
            bad.variation = c.variation;
            bad.tile = c.tile;
            PatternRun<uchar> a(bad, 60, 40);
            a.run(draw8);
            EXPECT_TRUE(a.alphaUntouched());
            EXPECT_EQ(a.shareOfRed(1, 0.5), 0.0);
            PatternRun<ushort> b(bad, 60, 40, 2.0);
            b.run(draw16);
            EXPECT_TRUE(b.alphaUntouched());
        }
        // Areas of a pixel or a few, as a thumbnail or a thin selection gives them.
        for (IntSize size : {IntSize{1, 1}, IntSize{5, 3}, IntSize{3, 40}, IntSize{40, 2}}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
            for (bool tile : {false, true}) {
                PresetCoat small = coat;
                small.tile = tile;
                PatternRun<uchar> a(small, size.width, size.height);
                a.run(draw8);
                EXPECT_TRUE(a.alphaUntouched());
                EXPECT_EQ(a.shareOfRed(1, 0.5), 0.0);
            }
        }
    }
}

// Mean colour step between neighbouring columns (and rows) inside the image, and across the seam
// from the last column to the first (last row to first).
struct SeamSteps {
    double insideX = 0, seamX = 0, insideY = 0, seamY = 0;
};

template <class T> SeamSteps seamSteps(const PatternRun<T>& run) {
    const Rect b = run.pattern.bounds();
    SeamSteps s;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x + 1 < b.width(); ++x)
            s.insideX += std::fabs(run.value(x, y, 0) - run.value(x + 1, y, 0));
        s.seamX += std::fabs(run.value(b.width() - 1, y, 0) - run.value(0, y, 0));
    }
    for (int x = 0; x < b.width(); ++x) {
        for (int y = 0; y + 1 < b.height(); ++y)
            s.insideY += std::fabs(run.value(x, y, 0) - run.value(x, y + 1, 0));
        s.seamY += std::fabs(run.value(x, b.height() - 1, 0) - run.value(x, 0, 0));
    }
    s.insideX /= double(b.width() - 1) * b.height();
    s.seamX /= b.height();
    s.insideY /= double(b.height() - 1) * b.width();
    s.seamY /= b.width();
    return s;
}

// Saves the pattern for a person to look at when LUSTRANE_SAVE_COATS names a folder.
template <class T> void saveForViewing(const PatternRun<T>& run, const char* name) {
    const QByteArray folder = qgetenv("LUSTRANE_SAVE_COATS");
    if (!folder.isEmpty())
        run.toQImage().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

} // namespace furtest
