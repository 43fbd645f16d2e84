/*
 * Checks the step that ends a texture task: blending the output back into the input through a
 * selection mask, multiplying the two alphas, or doing nothing. A table of contexts states which
 * step must be chosen. For each case the expected pixels are worked out separately, then compared
 * with the step applied to the whole view and applied row by row, for 8-bit and 16-bit samples.
 */
#include "effects/frame/TextureFinish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>

using namespace lustrane;

namespace {

// A task's output over a tile, an input of the same area and a mask that covers only part of it,
// so that pixels off the mask show that the mask step leaves them alone.
template <class T> struct FinishFixture {
    Rect tile{0, 0, 12, 6};
    std::shared_ptr<Image<T>> input;
    // Covers 6 × 4 of the tile's 12 × 6 pixels, with right and bottom edges exclusive.
    SingleChannelImage<T> mask{Rect(3, 1, 9, 5)};
    std::unique_ptr<Image<T>> output;
    RenderContext<T> context;

    // The same seed and alpha flags give the same pixels, which lets two fixtures start out
    // identical.
    FinishFixture(bool inputAlpha, bool outputAlpha, unsigned seed) {
        std::mt19937 rng(seed);
        // The + 1u makes full itself a possible sample, so both ends of the range can occur.
        const auto sample = [&] { return static_cast<T>(rng() % (SampleTraits<T>::full + 1u)); };
        input = std::make_shared<Image<T>>(PixelFormat::rgb(inputAlpha), tile);
        output = std::make_unique<Image<T>>(PixelFormat::rgb(outputAlpha), tile);
        for (int y = tile.top; y < tile.bottom; ++y)
            for (int x = tile.left; x < tile.right; ++x) {
                for (int c = 0; c < input->format.totalChannels; ++c)
                    input->pixelPtr(x, y)[c] = sample();
                for (int c = 0; c < output->format.totalChannels; ++c)
                    output->pixelPtr(x, y)[c] = sample();
            }
        // These limits repeat the mask's rectangle and must change along with it.
        for (int y = 1; y < 5; ++y)
            for (int x = 3; x < 9; ++x)
                mask.at(x, y) = sample();
        // The context shares ownership with the input member. A case can drop the context's
        // pointer while expected() still reads the image.
        context.input = input;
    }

    // The expected pixels by the plain formulas of the chosen step.
    std::unique_ptr<Image<T>> expected(TextureFinishKind kind) const {
        // Begins as a copy of the output, so None returns it unchanged. It reads the output as it
        // is now and must be called before the finish step alters it in place.
        auto e = std::make_unique<Image<T>>(output->format, tile);
        const std::int64_t full = SampleTraits<T>::full;
        for (int y = tile.top; y < tile.bottom; ++y)
            for (int x = tile.left; x < tile.right; ++x) {
                const T* in = input->pixelPtr(x, y);
                const T* out = output->pixelPtr(x, y);
                T* to = e->pixelPtr(x, y);
                for (int c = 0; c < output->format.totalChannels; ++c)
                    to[c] = out[c];
                if (kind == TextureFinishKind::SelectionMask && mask.bounds().contains(IntPoint{x, y})) {
                    // Mask 0 gives the input and full gives the output. The difference can be
                    // negative, hence the signed 64-bit arithmetic, and the division cuts toward
                    // zero: with full 255, input 200, output 100 and mask 128, -12800 / 255 is -50
                    // and the result is 150. Input and output need the same channels here, as they
                    // have in the mask cases.
                    const std::int64_t m = mask.at(x, y);
                    for (int c = 0; c < output->format.totalChannels; ++c)
                        to[c] = static_cast<T>(in[c] + (std::int64_t(out[c]) - in[c]) * m / full);
                } else if (kind == TextureFinishKind::MultiplyAlpha) {
                    const int a = output->format.alphaIndex();
                    // Colour stays as it is and alpha alone changes. In 8 bits, 200 × 128 / 255
                    // gives 100; in 16 bits, 32768 × 16384 >> 15 gives 16384.
                    const std::uint32_t p = std::uint32_t(out[a]) * in[input->format.alphaIndex()];
                    to[a] = static_cast<T>(sizeof(T) == 1 ? p / 255u : p >> 15);
                }
            }
        return e;
    }
};

// The assertion leaves this helper at the first differing sample, but the caller goes on. The
// bounds come from a, so b must cover at least the same area.
template <class T> void expectSamePixels(const Image<T>& a, const Image<T>& b, const char* what) {
    for (int y = a.bounds().top; y < a.bounds().bottom; ++y)
        for (int x = a.bounds().left; x < a.bounds().right; ++x)
            for (int c = 0; c < a.format.totalChannels; ++c)
                ASSERT_EQ(a.pixelPtr(x, y)[c], b.pixelPtr(x, y)[c])
                    << what << " at " << x << "," << y << " " << c;
}

template <class T> void checkChoices() {
    // Transparency is decided before the mask, and there is no falling back: with an opaque input
    // the answer is None although a mask is present.
    const struct Case {
        const char* name;
        bool hasInput, hasMask, transparencyIsMask, inputAlpha, outputAlpha;
        TextureFinishKind expected;
    } cases[] = {
        {"mask", true, true, false, false, false, TextureFinishKind::SelectionMask},
        {"mask, alpha too", true, true, false, true, true, TextureFinishKind::SelectionMask},
        {"no mask", true, false, false, true, true, TextureFinishKind::None},
        {"no input", false, true, false, true, true, TextureFinishKind::None},
        {"transparency", true, false, true, true, true, TextureFinishKind::MultiplyAlpha},
        {"transparency wins over the mask", true, true, true, true, true, TextureFinishKind::MultiplyAlpha},
        {"transparency, input opaque", true, true, true, false, true, TextureFinishKind::None},
        {"transparency, output opaque", true, false, true, true, false, TextureFinishKind::None},
        {"transparency, no input", false, false, true, true, true, TextureFinishKind::None},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twins from one seed: one is finished as a whole, the other by rows, and a single set of
        // expected pixels serves both.
        FinishFixture<T> whole(c.inputAlpha, c.outputAlpha, seed), rows(c.inputAlpha, c.outputAlpha, seed);
        ++seed;
        for (FinishFixture<T>* f : {&whole, &rows}) {
            f->context.transparencyIsMask = c.transparencyIsMask;
            // Points into the fixture's own mask, so the context is valid just as long as the
            // fixture.
            f->context.scaledMask = c.hasMask ? &f->mask : nullptr;
            if (!c.hasInput)
                f->context.input.reset();
        }
        const auto expected = whole.expected(c.expected);

        const TextureFinish<T> finish(whole.context, *whole.output);
        EXPECT_EQ(finish.kind(), c.expected);
        EXPECT_EQ(finish.mask(), c.expected == TextureFinishKind::SelectionMask ? &whole.mask : nullptr);
        finishTextureTask(whole.context, *whole.output);
        expectSamePixels(*whole.output, *expected, "whole view");

        // Row by row, each row split in two at a column off the mask and one on it.
        const TextureFinish<T> byRow(rows.context, *rows.output);
        for (int y = rows.tile.top; y < rows.tile.bottom; ++y) {
            // The two spans meet at 5 and overlap nowhere. A pixel covered twice would be blended
            // or multiplied a second time.
            byRow.applyRow(*rows.output, y, 0, 5);
            byRow.applyRow(*rows.output, y, 5, 12);
            // An empty span must leave the row alone.
            byRow.applyRow(*rows.output, y, 7, 7);
        }
        expectSamePixels(*rows.output, *expected, "by rows");
    }
}

TEST(FrameTextureFinish, ChoosesTheStepAndRowsMatchTheWholeView) {
    checkChoices<uchar>();
    checkChoices<ushort>();
}

} // namespace
