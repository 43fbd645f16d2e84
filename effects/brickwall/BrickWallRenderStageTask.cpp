#include "effects/brickwall/BrickWallRenderStageTask.h"

#include "effects/brickwall/BrickWallFilter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameters.h"
#include "effects/frame/PixelHelpers.h"
#include "filter/ScaledValue.h"
#include "filter/VTColor.h"
#include "filter/VTColorText.h"
#include "image/PixelOperations.h"
#include "image/RandomGenerator.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/BrickField.h"
#include "renderkit/FBMField.h"
#include "renderkit/LightSource.h"
#include "renderkit/LightingValue.h"
#include "renderkit/NoiseField.h"
#include "renderkit/ShadingHelpers.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

void fillColor(const VTColor& color, Pixel<uchar>& pixel) {
    color.fillPixel8(pixel);
}
void fillColor(const VTColor& color, Pixel<ushort>& pixel) {
    color.fillPixel16(pixel);
}
template <class T> T toSample(double x);
template <> uchar toSample<uchar>(double x) {
    return toByteValue(x);
}
template <> ushort toSample<ushort>(double x) {
    return toUShortValue(x);
}

void limitToSelection(const Rect& r, const Image<uchar>& in, const SingleChannelImage<uchar>& mask,
                      Image<uchar>& out) {
    applySelectionMask8(r, in, mask, out);
}
void limitToSelection(const Rect& r, const Image<ushort>& in, const SingleChannelImage<ushort>& mask,
                      Image<ushort>& out) {
    applySelectionMask16(r, in, mask, out);
}
void alphaTimesInput(const Rect& r, const Image<uchar>& in, Image<uchar>& out) {
    multiplyAlpha8(r, in, out);
}
void alphaTimesInput(const Rect& r, const Image<ushort>& in, Image<ushort>& out) {
    multiplyAlpha16(r, in, out);
}

} // namespace

template <class T> void BrickWallRenderStageTask<T>::run() {
    using F = BrickWallFilter;
    const RenderContext<T>& cx = this->renderContext();
    const ParameterMap& p = this->parameters();
    Image<T>& out = *this->outputView;
    const double full = SampleTraits<T>::full;
    const double s = cx.inverseScale;
    const Rect renderRect = cx.scaledMaskRect;
    const Rect area = Rect::intersected(renderRect, out.bounds());

    if (!area.isEmpty()) {
        // Ranges keep preset and host values from reaching a division or an empty field.
        const int seed = getIntParameter(p, F::kSeed);
        const int detail = getIntParameterInRange(p, F::kSurfaceDetail, 0, 100);
        const int variation = getIntParameterInRange(p, F::kColorVariation, 0, 100);
        const int roughness = getIntParameterInRange(p, F::kEdgeRoughness, 0, 100);
        const int depth = getIntParameterInRange(p, F::kMortarDepth, 0, 100);
        const int thickness = getIntParameterInRange(p, F::kMortarThickness, 0, 100);
        const bool flat = getBoolParameter(p, F::kFlatMortar);
        const bool seamless = getBoolParameter(p, F::kSeamless);
        const int pattern = getIntParameter(p, F::kPattern);
        const double aspect = getDoubleParameterInRange(p, F::kAspectRatio, 0.1, 100.0);

        Pixel<T> brick(out.format), mortar(out.format);
        VTColor brickColor, mortarColor;
        colorFromString(brickColor, getStringParameter(p, F::kBrickColor));
        colorFromString(mortarColor, getStringParameter(p, F::kMortarColor));
        fillColor(brickColor, brick);
        fillColor(mortarColor, mortar);
        brick.setOpaque();
        mortar.setOpaque();

        const Rect& basis = cx.wholeImageBounds;
        const float h0 = std::max(2.0f, scaledValueToPixels(basis, 1.0f, parameterScaleFactor(F::kBrickHeight),
                                                            parseScaledValue(getStringParameter(p, F::kBrickHeight))));
        const TileSize tile{cx.maskRect.width(), cx.maskRect.height()};
        const BrickField field(aspect * h0, h0, pattern, seed, s, seamless, tile.width, tile.height);
        const double H = std::max(field.brickHeight, 1e-3);
        const double B = thickness / 800.0;
        const double m = flat ? depth / 400.0 * 0.5 * H
                              : std::min<double>(depth, thickness + 10 + 100 * smoothStep(30, 60, thickness)) / 400.0 * H;
        const double maxHeight = 0.125 * H + m;
        const double c = flat ? 0.0 : 0.75;
        const float fs = static_cast<float>(s);
        const double offX = scaledValueToPixels(basis, fs, parameterScaleFactor(F::kOffsetX),
                                                parseScaledValue(getStringParameter(p, F::kOffsetX)));
        const double offY = scaledValueToPixels(basis, fs, parameterScaleFactor(F::kOffsetY),
                                                parseScaledValue(getStringParameter(p, F::kOffsetY)));
        const double R = roughness / 100.0 * 0.14 + 0.05;

        const double hp = std::pow(H, 0.4);
        const auto cell = [&](double fx, double fy) { return CellSize{fx * H * s, fy * H * s}; };
        const FBMField<double> e1(cell(0.8, 0.8), roughness / 100.0 * 10.8, seed, 0.5, s, seamless, tile, false);
        const FBMField<double> e2(cell(0.005, 0.005), detail / 500.0, seed, 0.5, s, seamless, tile, false);
        const FBMField<double> e3(cell(0.01, 0.01), 2 * hp, seed, 0.5, s, seamless, tile, false);
        const FBMField<double> e4(cell(0.03, 0.01), 2 * hp, seed, 0.5, s, seamless, tile, false);
        const NoiseField<double> e5(cell(1, 1), 1.0, seed, s, seamless, tile, true);

        const Rect grown = area.inflated(1);
        SingleChannelImage<float> height(grown);
        Image<T> colors(out.format, area);
        const bool alpha = out.format.hasAlpha;
        const int nc = out.format.colourChannels;
        const double pitLimit = 2 * hp * (detail / 100.0 * 1.75 - 0.75);
        const double anchorY = renderRect.bottom + B * H;
        const auto g = [R](double u) {
            const double v = (2 * R - u) * u;
            return v >= 0 ? R - std::sqrt(v) : 0.0;
        };

        for (int x = grown.left; x < grown.right; ++x) {
            this->checkAbort();
            for (int y = grown.top; y < grown.bottom; ++y) {
                const double bx = x - offX, by = y - anchorY + offY;
                BrickSample v;
                field.valueAt(bx, by, v);
                const int n = v.brickHash;
                RandomGenerator rng(seed + n);
                double a = 0;
                if (detail != 0) {
                    a = e4.valueAtPoint(x, y);
                    if (a > pitLimit)
                        a = 0;
                }
                const double e =
                    std::fabs(e1.valueAtPoint(bx, by) * 0.01 + (detail != 0 ? std::fabs(std::min(0.0, a)) * 0.002 : 0));
                double Fd = v.edgeDistanceY - e;
                double Gd = v.edgeDistanceX * aspect - e;
                if (R > 0 && Gd < R && Fd < R) {
                    const double g2 = std::max(B - 1, Gd - g(Fd));
                    const double f2 = std::max(B - 1, Fd - g(Gd));
                    Fd = f2;
                    Gd = g2;
                }
                const double D = std::min(Fd, Gd);
                const double cov = clampValue((D - B) * H - 0.5, 0.0, 1.0);
                const double J = cov > 0 ? std::max(0.0, a + m) : std::max(0.0, m);
                double j = 0;
                if (cov < 1 && D >= 0 && B > 0)
                    j = std::min(J, J * c * D * D / (B * B));
                if (cov < 1)
                    j += e3.valueAtPoint(x, y) * detail / 100.0;
                j = std::max(0.0, j);
                height.at(x, y) = static_cast<float>(j + (J - j) * cov);

                if (!area.contains(IntPoint{x, y}))
                    continue;
                T* P = colors.pixelPtr(x, y);
                Pixel<T> mp(mortar);
                if (cov < 1) {
                    const double grain = e2.valueAtPoint(x, y);
                    T* cs = mp.colorSamples();
                    for (int k = 0; k < nc; ++k)
                        cs[k] = toSample<T>(cs[k] / full + grain);
                }
                if (cov <= 0) {
                    for (int k = 0; k < out.format.totalChannels; ++k)
                        P[k] = mp[k];
                    continue;
                }
                Pixel<T> bp(brick);
                const double r = rng.uniformBetween(-0.5, 0.5);
                const double t = e5.valueAtPoint(x + n * H, y + n * H);
                const double shift = (r * variation / 150.0 + t * variation / 800.0) * 0.6;
                T* bs = bp.colorSamples();
                for (int k = 0; k < nc; ++k)
                    bs[k] = toSample<T>(bs[k] / full + shift);
                const int cs0 = out.format.colourStart();
                if (!alpha) {
                    for (int k = 0; k < nc; ++k)
                        P[cs0 + k] = static_cast<T>(mp.colorSamples()[k] +
                                                    int((bs[k] - mp.colorSamples()[k]) * cov));
                    continue;
                }
                const int ai = out.format.alphaIndex();
                const int ma = mp[ai], ba = bp[ai];
                const int A = ma + int((ba - ma) * cov);
                P[ai] = static_cast<T>(A);
                if (A == 0)
                    continue;
                const double k2 = clampValue(cov * ba / A, 0.0, 1.0);
                for (int k = 0; k < nc; ++k)
                    P[cs0 + k] =
                        static_cast<T>(mp.colorSamples()[k] + int((bs[k] - mp.colorSamples()[k]) * k2));
            }
            this->reportProgress(0.6 * (x - grown.left + 1) / grown.width());
        }

        LightingValue lighting;
        lighting.setBrightness(getIntParameterInRange(p, F::kHighlight, 0, 100));
        lighting.setHighlightSize(50);
        lighting.direction = 90;
        lighting.inclination = 70;
        Pixel<double> white(PixelFormat::rgb());
        white.setColorSamples(255.0);
        lighting.setColor(white);
        const LightSource<double> light(lighting, out.format);
        const PixelFormat shadeFormat = PixelFormat::make(out.format.mode, nc, true);
        Pixel<double> highlight(shadeFormat), shadow(shadeFormat);
        highlight.fill(0.0);
        copyColorSamples(highlight, light.color);
        shadow.fill(0.0);
        Pixel<double> P(out.format);
        for (int x = area.left; x < area.right; ++x) {
            this->checkAbort();
            for (int y = area.top; y < area.bottom; ++y) {
                const double sx = (height.at(x + 1, y) - height.at(x - 1, y)) * 0.5 * 0.4;
                const double sy = (height.at(x, y + 1) - height.at(x, y - 1)) * 0.5 * 0.4;
                const double q = sx * sx + sy * sy;
                const T* src = colors.pixelPtr(x, y);
                for (int k = 0; k < out.format.totalChannels; ++k)
                    P[k] = src[k] / full;
                const double ambient = 1 + 0.1875 * (1 - (height.at(x, y) + 1) / maxHeight);
                applyShadowAndHighlight(P, highlight, shadow, ambient, sx, sy, &q, light, 1.0);
                T* dst = out.pixelPtr(x, y);
                for (int k = 0; k < out.format.totalChannels; ++k)
                    dst[k] = static_cast<T>(int(clampValue(P[k], 0.0, 1.0) * full));
            }
            this->reportProgress(0.6 + 0.4 * (x - area.left + 1) / area.width());
        }
    }

    if (!cx.input)
        return;
    if (!cx.transparencyIsMask) {
        if (cx.scaledMask)
            limitToSelection(out.bounds(), *cx.input, *cx.scaledMask, out);
    } else if (cx.input->format.hasAlpha && out.format.hasAlpha) {
        alphaTimesInput(out.bounds(), *cx.input, out);
    }
}

template class BrickWallRenderStageTask<uchar>;
template class BrickWallRenderStageTask<ushort>;

} // namespace lustrane
