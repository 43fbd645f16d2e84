/*
 * Checks the host adapter that stands in for an image editor: its colour conversions, its list of
 * files with their settings and current image, and the byte order it hands to the display. Most
 * expected values are exact results of integer formulas; only the Lab cases and their round trips
 * allow a tolerance. The file test builds up state step by step, from an empty adapter through
 * adding, opening, reading and writing to removal, so its order matters.
 */
#include "ImageTestSupport.h"

#include "app/codecs/ImageIO.h"
#include "app/StandaloneHostAdapter.h"
#include "filter/ParameterKeys.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace lustrane;
using namespace lustrane::test;

TEST(StandaloneHostAdapterTest, ConvertsColoursWithItsOwnFormulas) {
    StandaloneHostAdapter a;
    // Spaces are 0 RGB, 1 HSB with hue in degrees, 2 CMYK and 4 grey. For CMYK {0, 128, 0, 51},
    // black leaves 255 - 51 = 204, and green is 204 * 127 / 255 = 101.6, cut to 101. Back from RGB
    // {1, 2, 3}, black is 255 - 3 = 252 and cyan (3 - 1) * 255 / 3 = 170. RGB black has a maximum
    // of 0, so that division needs its own case. The fourth component follows the target: grey
    // fills all four, CMYK to RGB sets 255, and HSB to RGB sets 0.
    const struct {
        int from;
        std::uint16_t in[4];
        int to;
        std::uint16_t out[4];
    } cases[] = {
        {0, {10, 20, 30, 40}, 0, {10, 20, 30, 40}}, // same space: copied
        {0, {10, 20, 31, 0}, 4, {20, 20, 20, 20}},  // (r + g + b + 1) / 3
        {0, {255, 255, 254, 0}, 4, {255, 255, 255, 255}},
        {2, {0, 0, 0, 0}, 0, {255, 255, 255, 255}}, // no ink: white
        {2, {255, 0, 0, 0}, 0, {0, 255, 255, 255}},
        {2, {0, 128, 0, 51}, 0, {204, 101, 204, 255}}, // truncated
        {0, {1, 2, 3, 4}, 2, {170, 85, 0, 252}},       // the inverse of the CMYK formula
        {0, {0, 0, 0, 4}, 2, {0, 0, 0, 255}},
        {1, {180, 255, 255, 9}, 0, {0, 255, 255, 0}}, // HSB cyan
        {1, {0, 0, 77, 9}, 0, {77, 77, 77, 0}},
        {0, {0, 255, 255, 9}, 1, {180, 255, 255, 0}},
        {0, {50, 50, 50, 9}, 1, {0, 0, 50, 0}}, // a grey has hue 0
        {4, {100, 7, 7, 7}, 0, {100, 100, 100, 0}},
        {1, {0, 255, 255, 9}, 4, {85, 85, 85, 85}}, // through RGB
        {7, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},         // no such space: copied
    };
    for (const auto& c : cases) {
        // Prefilled with 9 so that a component the conversion fails to write shows up.
        std::uint16_t out[4] = {9, 9, 9, 9};
        a.convertColor(c.from, c.in, c.to, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.out[i]) << c.from << "->" << c.to << " component " << i;
    }
    // Lab through LittleCMS: sRGB colours land where Lab puts them and come back within the
    // rounding of 8-bit Lab (coarse for saturated colours).
    const struct {
        // Lightness is scaled from 0..100 to 0..255: mid grey has L of about 53.6, and 53.6 * 2.55
        // is 137. Neutral colours sit at 128 in both a and b.
        std::uint16_t rgb[4];
        int lightness, a, b; // 8-bit Lab form: L 0..255, a and b offset by 128
        int roundTrip;
    } labCases[] = {{{255, 255, 255, 0}, 255, 128, 128, 1},
                    {{0, 0, 0, 0}, 0, 128, 128, 1},
                    {{128, 128, 128, 0}, 137, 128, 128, 2},
                    {{255, 0, 0, 0}, 137, 208, 195, 6},
                    {{0, 0, 255, 0}, 75, 196, 16, 25}};
    for (const auto& c : labCases) {
        std::uint16_t lab[4] = {9, 9, 9, 9}, back[4] = {9, 9, 9, 9};
        a.convertColor(0, c.rgb, 3, lab);
        EXPECT_NEAR(lab[0], c.lightness, 3);
        EXPECT_NEAR(lab[1], c.a, 3);
        EXPECT_NEAR(lab[2], c.b, 3);
        EXPECT_EQ(lab[3], 0);
        a.convertColor(3, lab, 0, back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], c.rgb[i], c.roundTrip) << "round trip component " << i;
    }
    // Input and output may be the same array.
    std::uint16_t same[4] = {10, 20, 31, 0};
    // All inputs must be read before the first output is written, or the grey of 20 would be
    // worked out from overwritten values.
    a.convertColor(0, same, 4, same);
    EXPECT_EQ(same[3], 20);

    int space = -1;
    // The 7 is a marker: the colour query fills three components and must leave the fourth alone.
    std::uint16_t fg[4] = {0, 0, 0, 7};
    a.foregroundColor(space, fg);
    EXPECT_EQ(space, 0);
    EXPECT_EQ(fg[0], 170);
    EXPECT_EQ(fg[3], 7);
    a.backgroundColor(space, fg);
    EXPECT_EQ(fg[2], 85);
}

TEST(StandaloneHostAdapterTest, KeepsFilesSettingsAndTheCurrentImage) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.tif");
    auto pixels = randomBuffer(40, 30, 4, 1, 3, 255);
    ImageFileInfo info;
    info.storedFormat = PixelFormat::rgb(true);
    ImageIO::writeFile(file, *pixels, PixelFormat::rgb(true), info, 1.0f);

    StandaloneHostAdapter a;
    QList<int> added;
    // Connected before addFiles() because the new IDs are expected as soon as that call returns.
    QObject::connect(&a, &IHostAdapter::FilesAdded, [&](const QList<int>& ids) { added = ids; });
    EXPECT_EQ(a.currentImageIndex(), -1);
    EXPECT_TRUE(a.currentImageBounds().isEmpty());
    // A file that does not exist still gets an ID and a place in the list; the failure appears
    // only when it is made current.
    a.addFiles({file, dir.filePath("missing.jpg")});
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(a.imageIDs(), added);
    EXPECT_TRUE(a.hasMultipleImages());
    EXPECT_EQ(a.imageName(added[0]), file);
    EXPECT_EQ(a.imageName(999), QString());
    EXPECT_EQ(a.imageSettings(added[0]), newParameterMap());
    ParameterMap settings;
    settings.insert(keys::FilterMode, 5);
    a.setImageSettings(added[0], settings);
    EXPECT_EQ(a.imageSettings(added[0]), settings);

    // The failing file is tried first, which also shows that an error does not prevent opening a
    // good one afterwards.
    EXPECT_FALSE(a.setCurrentImage(added[1], true));
    EXPECT_TRUE(a.lastError().contains("missing.jpg"));
    ASSERT_TRUE(a.setCurrentImage(added[0], true));
    EXPECT_EQ(a.currentImageIndex(), added[0]);
    EXPECT_EQ(a.currentImageName(), "a.tif");
    EXPECT_EQ(a.currentImageBounds(), Rect(0, 0, 40, 30));
    EXPECT_EQ(a.currentMaskRect(), Rect(0, 0, 40, 30));
    EXPECT_EQ(a.currentImageDepth(), 1);
    EXPECT_EQ(a.pixelFormat(nullptr), PixelFormat::rgb(true));
    // The pixel format has an alpha channel while this answer is false, so neither can be derived
    // from the other.
    EXPECT_FALSE(a.imageHasAlpha(added[0]));
    EXPECT_FALSE(a.currentImageHasMask());
    EXPECT_TRUE(a.isMaskFullyOpaque());

    // A plain read at the image's own size copies; other sizes resample.
    VTImageBuffer part(Rect(10, 5, 20, 15), 1, 4);
    ASSERT_EQ(a.readScaledInputPixels(part, IntSize{40, 30}), 0);
    // Both buffers are addressed in image coordinates although part starts at (10, 5). The 40
    // bytes are its 10 pixels of 4 one-byte channels.
    for (int y = 5; y < 15; ++y)
        ASSERT_EQ(std::memcmp(part.pixelAddress(10, y), pixels->pixelAddress(10, y), 40), 0);
    VTImageBuffer half(Rect(0, 0, 20, 15), 1, 4);
    EXPECT_EQ(a.readScaledInputPixels(half, IntSize{20, 15}), 0);

    VTImageBuffer out(Rect(0, 0, 40, 10), 1, 4);
    // Sized by rowBytes rather than 40 * 4, so the fill stays right if rows are padded.
    std::memset(out.data, 7, std::size_t(out.rowBytes) * 10);
    EXPECT_EQ(a.writeOutputPixels(out), 0);
    ASSERT_TRUE(a.outputImageBuffer());
    EXPECT_EQ(a.outputImageBuffer()->pixelAddress(3, 3)[0], 7);

    a.removeImages({added[0]});
    // Removing the current image leaves none current; the adapter does not move on to the
    // remaining file.
    EXPECT_EQ(a.currentImageIndex(), -1);
    EXPECT_EQ(a.imageCount(), 1);
}

TEST(StandaloneHostAdapterTest, DisplayCorrectionWritesArgb32Order) {
    StandaloneHostAdapter a;
    Image<uchar> image(PixelFormat::rgb(false), Rect(0, 0, 2, 1));
    const uchar rgb[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(image.rowPtr(0), rgb, 6);
    // Starts at zero so that the 255 alpha bytes must come from the call, as the source has no
    // alpha. A 32-bit ARGB value lies in little-endian memory as blue, green, red, alpha, hence
    // {1, 2, 3} becomes 3, 2, 1, 255.
    uchar argb[8] = {};
    a.colorCorrectForDisplay(image, nullptr, argb);
    const uchar expected[8] = {3, 2, 1, 255, 6, 5, 4, 255};
    EXPECT_EQ(std::memcmp(argb, expected, 8), 0);
}
