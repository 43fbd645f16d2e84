// For looking at shadows by eye: LUSTRANE_SHADOW_PNG=<folder> renders the looks below over
// <folder>/landscape.png under a soft ellipse and over <folder>/star.png as a layer whose
// transparency is the shape, and writes the results there.
#include "EffectRenderTestSupport.h"
#include "effects/shadow/ShadowFilter.h"
#include "effects/shadow/ShadowValue.h"
#include "filter/values/ScaledValue.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// The name becomes part of the output file name, so two looks with one name would overwrite each
// other.
struct Look {
    const char* name;
    ParameterMap parameters;
};

QString shadowAdaptive(double v) {
    return ScaledValue(ScaledValue::kAdaptive, v).toString();
}

// Each look starts from its own copy of the defaults and changes a few keys, so nothing carries
// over from one look to the next.
std::vector<Look> looks() {
    const ParameterMap defaults = test::effectDefaults<ShadowFilter>();
    std::vector<Look> all{{"default", defaults}};
    // All eight offsets get the same adaptive 1.5, which moves the shadow as a whole without
    // changing its shape.
    ShadowValue drop;
    drop.dropShadow = true;
    for (int i = 0; i < 8; ++i)
        drop.cornerOffsets[i] = ScaledValue(ScaledValue::kAdaptive, 1.5);
    ParameterMap soft = defaults;
    soft.insert(ShadowFilter::kInPreview, drop.toString());
    soft.insert(ShadowFilter::kOverallBlur, shadowAdaptive(12));
    soft.insert(ShadowFilter::kOpacity, 70);
    all.push_back({"soft-drop", soft});
    ShadowValue behind;
    // The last four values are zero, so only the first half of the shape's corner values moves and
    // the shadow is slanted and stretched instead of shifted. The two looks that follow use the
    // same pattern.
    const double evening[8] = {0.55, -0.45, 0.6, -0.45, 0, 0, 0, 0};
    std::copy(evening, evening + 8, behind.cornerFractions);
    ParameterMap longShadow = defaults;
    longShadow.insert(ShadowFilter::kInPreview, behind.toString());
    longShadow.insert(ShadowFilter::kPerspectiveBlur, shadowAdaptive(25));
    longShadow.insert(ShadowFilter::kFadeOut, 70);
    longShadow.insert(ShadowFilter::kOpacity, 75);
    all.push_back({"evening", longShadow});
    ShadowValue mirror;
    const double below[8] = {0, 2, 0, 2, 0, 0, 0, 0};
    std::copy(below, below + 8, mirror.cornerFractions);
    ParameterMap reflection = defaults;
    reflection.insert(ShadowFilter::kInPreview, mirror.toString());
    reflection.insert(ShadowFilter::kReflectSelectionColor, true);
    reflection.insert(ShadowFilter::kPerspectiveBlur, shadowAdaptive(8));
    reflection.insert(ShadowFilter::kFadeOut, 80);
    reflection.insert(ShadowFilter::kOpacity, 60);
    all.push_back({"mirror", reflection});
    ShadowValue back;
    const double left[8] = {-0.25, -0.35, -0.2, -0.35, 0, 0, 0, 0};
    std::copy(left, left + 8, back.cornerFractions);
    ParameterMap echo = defaults;
    echo.insert(ShadowFilter::kInPreview, back.toString());
    echo.insert(ShadowFilter::kReflectSelectionColor, true);
    echo.insert(ShadowFilter::kPerspectiveBlur, shadowAdaptive(15));
    echo.insert(ShadowFilter::kFadeOut, 60);
    echo.insert(ShadowFilter::kOpacity, 50);
    all.push_back({"echo", echo});
    return all;
}

// Both target formats store bytes in the order red, green, blue and then alpha, matching the
// buffer's channels. Rows are copied one at a time because QImage pads its scan lines to four
// bytes: 5 pixels of RGB take 15 bytes but occupy 16.
BufferPtr toBuffer(const QImage& image, bool alpha) {
    const QImage rgb = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int channels = alpha ? 4 : 3;
    auto buffer = std::make_shared<VTImageBuffer>(Rect(0, 0, rgb.width(), rgb.height()), 1, channels);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(buffer->pixelAddress(0, y), rgb.constScanLine(y), std::size_t(rgb.width()) * channels);
    return buffer;
}

// The reverse of toBuffer, for 8-bit buffers with 3 or 4 channels whose bounds start at 0, 0. The
// result is false when the file cannot be written, and the path's ending decides the format.
bool save(const VTImageBuffer& buffer, const QString& path) {
    const bool alpha = buffer.channels == 4;
    QImage image(buffer.bounds.width(), buffer.bounds.height(),
                 alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), buffer.pixelAddress(0, y),
                    std::size_t(image.width()) * buffer.channels);
    return image.save(path);
}

BufferPtr shadowRender(const BufferPtr& input, const ParameterMap& p, const BufferPtr& mask,
                       const Rect& maskRect, bool transparency) {
    const Rect& bounds = input->bounds;
    auto output = std::make_shared<VTImageBuffer>(bounds, 1, input->channels);
    // Starting from a copy of the input keeps the picture wherever the render writes nothing.
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, test::umbrella(), 1.0, true, p, transparency, false,
                                PixelFormat::rgb(input->channels == 4), bounds, maskRect, bounds, 0, 0, input,
                                output, mask, mask);
    // The function returns a buffer, which rules out a fatal assertion. A failed render is
    // reported and the picture is still saved for inspection.
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

} // namespace

// No pixel is compared here. The test passes when the pictures load, the renders report success
// and the files are written, and judging the shadows is left to the viewer.
TEST(ShadowPicture, WritesShadowsForViewing) {
    const QString folder = QString::fromLocal8Bit(qgetenv("LUSTRANE_SHADOW_PNG"));
    // An unset variable reads as empty too, so ordinary test runs skip this and need no picture
    // files.
    if (folder.isEmpty())
        GTEST_SKIP() << "set LUSTRANE_SHADOW_PNG to a folder holding landscape.png and star.png";
    const QImage landscape(folder + QStringLiteral("/landscape.png"));
    const QImage star(folder + QStringLiteral("/star.png"));
    ASSERT_FALSE(landscape.isNull());
    ASSERT_FALSE(star.isNull());

    const BufferPtr picture = toBuffer(landscape, false);
    // Multiplying before dividing keeps the integer fractions accurate. A picture of 1000 by 800
    // gives columns 300 to 600 and rows 160 to 440.
    const Rect shape(picture->bounds.width() * 3 / 10, picture->bounds.height() / 5,
                     picture->bounds.width() * 6 / 10, picture->bounds.height() * 11 / 20);
    auto ellipse = std::make_shared<VTImageBuffer>(shape, 1, 1);
    const double cx = (shape.left + shape.right) / 2.0, cy = (shape.top + shape.bottom) / 2.0;
    for (int y = shape.top; y < shape.bottom; ++y)
        for (int x = shape.left; x < shape.right; ++x) {
            // Distance is measured from pixel centres and scaled so that 1 is the rim. The mask is
            // full up to about 0.967, half at about 0.983 and zero from 1 outwards, so the soft
            // edge is a thirtieth of the radius. Adding 0.5 rounds to the nearest sample.
            const double d =
                std::hypot((x + 0.5 - cx) / (shape.width() / 2.0), (y + 0.5 - cy) / (shape.height() / 2.0));
            *ellipse->pixelAddress(x, y) =
                static_cast<uchar>(std::clamp((1.0 - d) * 30.0, 0.0, 1.0) * 255 + 0.5);
        }

    // The layer's transparency as the shape, over the bounds of its opaque pixels.
    const BufferPtr layer = toBuffer(star, true);
    // Grows to the smallest rectangle around the pixels with any alpha at all, so faint edge
    // pixels count as well. It then serves as both the mask's bounds and the selection rectangle.
    Rect opaque;
    for (int y = 0; y < layer->bounds.bottom; ++y)
        for (int x = 0; x < layer->bounds.right; ++x)
            if (layer->pixelAddress(x, y)[3])
                opaque = Rect::united(opaque, Rect(x, y, x + 1, y + 1));
    auto alpha = std::make_shared<VTImageBuffer>(opaque, 1, 1);
    for (int y = opaque.top; y < opaque.bottom; ++y)
        for (int x = opaque.left; x < opaque.right; ++x)
            *alpha->pixelAddress(x, y) = layer->pixelAddress(x, y)[3];
    // Writes two files per look, such as shadow-landscape-mirror.png and shadow-star-mirror.png.
    // The checks are not fatal, so one failed save does not keep the remaining looks from being
    // written.
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name);
        EXPECT_TRUE(save(*shadowRender(picture, look.parameters, ellipse, shape, false),
                         QStringLiteral("%1/shadow-landscape-%2.png").arg(folder, look.name)));
        // Here the mask is the layer's own alpha and the transparency flag is on, while the
        // landscape above is opaque with a separate mask.
        EXPECT_TRUE(save(*shadowRender(layer, look.parameters, alpha, opaque, true),
                         QStringLiteral("%1/shadow-star-%2.png").arg(folder, look.name)));
    }
}
