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
#include "renderkit/fields/BrickField.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/NoiseRowAccumulator.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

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

// sample / full, by table where the samples are few; the same quotient either way.
template <class T> struct SampleLevels {
    double operator()(T v) const { return v / double(SampleTraits<T>::full); }
};
template <> struct SampleLevels<uchar> {
    double table[256];
    SampleLevels() {
        for (int v = 0; v < 256; ++v)
            table[v] = v / double(SampleTraits<uchar>::full);
    }
    double operator()(uchar v) const { return table[v]; }
};

void limitToSelection(const Rect& r, const Image<uchar>& in, const SingleChannelImage<uchar>& mask,
                      Image<uchar>& out) {
    applySelectionMask8(r, in, mask, out);
}
void limitToSelection(const Rect& r, const Image<ushort>& in, const SingleChannelImage<ushort>& mask,
                      Image<ushort>& out) {
    applySelectionMask16(r, in, mask, out);
}
// One row of limitToSelection, for samples still in cache: out = in + (out - in) × m / full.
template <class T, class Int, Int Full>
void limitRowToSelection(const T* in, std::int32_t inStride, const T* m, std::int32_t count,
                         std::int32_t channels, T* out) {
    for (std::int32_t x = 0; x < count; ++x, in += inStride, out += channels, ++m) {
        const Int mv = *m;
        // Fully selected samples stay as rendered.
        if (mv == Full)
            continue;
        for (std::int32_t c = 0; c < channels; ++c) {
            const Int i = in[c];
            out[c] = static_cast<T>(i + (static_cast<Int>(out[c]) - i) * mv / Full);
        }
    }
}
void limitRowToSelection(const uchar* in, std::int32_t inStride, const uchar* m, std::int32_t count,
                         std::int32_t channels, uchar* out) {
    limitRowToSelection<uchar, std::int32_t, 255>(in, inStride, m, count, channels, out);
}
void limitRowToSelection(const ushort* in, std::int32_t inStride, const ushort* m, std::int32_t count,
                         std::int32_t channels, ushort* out) {
    limitRowToSelection<ushort, std::int64_t, 32768>(in, inStride, m, count, channels, out);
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
    // The selection is applied to each row of the area as soon as it is shaded, and afterwards to
    // the rest of the part.
    const SingleChannelImage<T>* selection =
        cx.input && !cx.transparencyIsMask && cx.scaledMask ? cx.scaledMask : nullptr;
    const Rect selectedArea = selection ? Rect::intersected(area, selection->bounds()) : Rect();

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
        const float h0 =
            std::max(2.0f, scaledValueToPixels(basis, 1.0f, parameterScaleFactor(F::kBrickHeight),
                                               parseScaledValue(getStringParameter(p, F::kBrickHeight))));
        const TileSize tile{cx.maskRect.width(), cx.maskRect.height()};
        const BrickField field(aspect * h0, h0, pattern, seed, s, seamless, tile.width, tile.height);
        const double H = std::max(field.brickHeight, 1e-3);
        const double B = thickness / 800.0;
        const double m =
            flat ? depth / 400.0 * 0.5 * H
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
        const FBMField<double> e1(cell(0.8, 0.8), roughness / 100.0 * 10.8, seed, 0.5, s, seamless, tile,
                                  false);
        const FBMField<double> e2(cell(0.005, 0.005), detail / 500.0, seed, 0.5, s, seamless, tile, false);
        const FBMField<double> e3(cell(0.01, 0.01), 2 * hp, seed, 0.5, s, seamless, tile, false);
        const FBMField<double> e4(cell(0.03, 0.01), 2 * hp, seed, 0.5, s, seamless, tile, false);
        const NoiseField<double> e5(cell(1, 1), 1.0, seed, s, seamless, tile, true);

        const Rect grown = area.inflated(1);
        const bool alpha = out.format.hasAlpha;
        const int nc = out.format.colourChannels;
        const int totalChannels = out.format.totalChannels;
        const int cs0 = out.format.colourStart();
        const int ai = out.format.alphaIndex();
        const double pitLimit = 2 * hp * (detail / 100.0 * 1.75 - 0.75);
        const double anchorY = renderRect.bottom + B * H;
        // The largest |e| below: the edge noise is clamped to its amplitude.
        const double edgeReach = e1.amplitude * 0.01;
        const auto g = [R](double u) {
            const double v = (2 * R - u) * u;
            return v >= 0 ? R - std::sqrt(v) : 0.0;
        };

        // Everything a brick's hash decides, once per task instead of once per pixel.
        constexpr int kHashes = 256;
        double brickShift[kHashes], brickOffset[kHashes];
        for (int n = 0; n < kHashes; ++n) {
            RandomGenerator rng(static_cast<int>(static_cast<unsigned>(seed) + static_cast<unsigned>(n)));
            const double r = rng.uniformBetween(-0.5, 0.5);
            brickShift[n] = r * variation / 150.0;
            brickOffset[n] = n * H;
        }
        double mortarLevel[Pixel<T>::kMaxSamples], brickLevel[Pixel<T>::kMaxSamples];
        for (int k = 0; k < nc; ++k) {
            mortarLevel[k] = mortar.colorSamples()[k] / full;
            brickLevel[k] = brick.colorSamples()[k] / full;
        }

        // Rows of the two fields read at every pixel, and the wall's x positions.
        const int gw = grown.width();
        std::vector<double> wallX(gw), edgeNoise(gw), pits(gw);
        // The pits as read (0 above the limit) and what they add to the edge noise's reach.
        std::vector<double> pitDepth(gw), pitEdges(gw);
        // Scratch of the pits' early exit and of the edge noise, which is read only near the joints.
        std::vector<double> pitX(gw), pitSums(gw), jointX(gw), jointNoise(gw), jointDistanceX(gw);
        std::vector<std::int32_t> pitIndex(gw), jointIndex(gw), brickHashes(gw);
        // Per pixel of a row: coverage and joint distance, then the fields read where they matter
        // (detail and grain in the mortar, the brick's tone on the bricks), each summed a row at a time.
        std::vector<double> coverage(gw), distance(gw), mortarX(gw), mortarDetail(gw), mortarGrain(gw),
            detailRow(gw), grainRow(gw), tone(gw), toneX(gw);
        std::vector<std::int32_t> mortarIndex(gw);
        // The wall's x positions in brick widths, the same on every row.
        std::vector<double> wallAcross(gw);
        for (int i = 0; i < gw; ++i) {
            wallX[i] = (grown.left + i) - offX;
            wallAcross[i] = wallX[i] / field.brickWidth;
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
        // Without alpha, a highlight of zero intensity leaves every colour as it is (r^exponent is
        // finite for r <= 2), so the power need not be taken.
        const bool highlights = alpha || light.intensity != 0;
        SampleLevels<T> levels;
        Pixel<double> shade(out.format);

        // The heights of three rows and the colours of two suffice: row y is shaded as soon as
        // the heights of row y + 1 are known.
        const int aw = area.width();
        std::vector<float> heightRows(3 * static_cast<std::size_t>(gw));
        std::vector<T> colorRows(2 * static_cast<std::size_t>(aw) * totalChannels);
        const auto heightsOf = [&](int y) {
            return heightRows.data() + static_cast<std::size_t>((y - grown.top) % 3) * gw;
        };
        const auto colorsOf = [&](int y) {
            return colorRows.data() + static_cast<std::size_t>((y - area.top) % 2) * aw * totalChannels;
        };
        // Without alpha or highlight every 8-bit sample is shaded alike, by a map that depends only on
        // the slope and the height; along a run of one slope and height (a flat face) it is remembered.
        const bool remember = sizeof(T) == 1 && !alpha && !highlights;
        std::uint32_t knownIn[256] = {};
        T known[256];
        std::uint32_t stamp = 0;
        double keySx = std::nan(""), keySy = keySx;
        float keyHeight = std::nanf("");
        // The pixels of row y, of channels samples each: a constant for the common three, so that the
        // sample loops unroll.
        const auto shadePixels = [&](int y, auto channels) {
            const float* above = heightsOf(y - 1) + 1;
            const float* here = heightsOf(y) + 1;
            const float* below = heightsOf(y + 1) + 1;
            const T* src = colorsOf(y);
            T* dst = out.pixelPtr(area.left, y);
            for (int i = 0; i < aw; ++i, src += channels, dst += channels) {
                const double sx = (here[i + 1] - here[i - 1]) * 0.5 * 0.4;
                const double sy = (below[i] - above[i]) * 0.5 * 0.4;
                if constexpr (sizeof(T) == 1) {
                    if (remember) {
                        if (!(sx == keySx && sy == keySy && here[i] == keyHeight)) {
                            keySx = sx;
                            keySy = sy;
                            keyHeight = here[i];
                            if (++stamp == 0) {
                                std::fill(std::begin(knownIn), std::end(knownIn), 0u);
                                stamp = 1;
                            }
                        }
                        int k = 0;
                        while (k < channels && knownIn[src[k]] == stamp)
                            ++k;
                        if (k == channels) {
                            for (k = 0; k < channels; ++k)
                                dst[k] = known[src[k]];
                            continue;
                        }
                    }
                }
                const double ambient = 1 + 0.1875 * (1 - (here[i] + 1) / maxHeight);
                const double q = sx * sx + sy * sy;
                if (!alpha && !highlights) {
                    // applyClampedShadow over a black shadow without alpha, one sample at a time.
                    const double b = lightFacing(sx, sy, light);
                    const bool facing = b > 0.0;
                    const double first = facing ? (1.0 - ambient) * 1.0 : 1.0;
                    const double second =
                        facing ? std::min(std::max(1.0 * (1.0 - b / std::sqrt(q + 1.0)), 0.0), 1.0) : 0.0;
                    for (int k = 0; k < channels; ++k) {
                        double v = levels(src[k]);
                        v = v + (0.0 - v) * first;
                        if (facing)
                            v = v + (0.0 - v) * second;
                        dst[k] = static_cast<T>(int(clampValue(v, 0.0, 1.0) * full));
                    }
                } else {
                    for (int k = 0; k < channels; ++k)
                        shade[k] = levels(src[k]);
                    if (highlights)
                        applyShadowAndHighlight(shade, highlight, shadow, ambient, sx, sy, &q, light, 1.0);
                    else
                        applyClampedShadow(shade, shadow, ambient, sx, sy, &q, light, 1.0);
                    for (int k = 0; k < channels; ++k)
                        dst[k] = static_cast<T>(int(clampValue(shade[k], 0.0, 1.0) * full));
                }
                if constexpr (sizeof(T) == 1) {
                    if (remember)
                        for (int k = 0; k < channels; ++k) {
                            knownIn[src[k]] = stamp;
                            known[src[k]] = dst[k];
                        }
                }
            }
        };
        const auto shadeRow = [&](int y) {
            if (totalChannels == 3)
                shadePixels(y, std::integral_constant<int, 3>());
            else
                shadePixels(y, totalChannels);
            if (y >= selectedArea.top && y < selectedArea.bottom)
                limitRowToSelection(cx.input->pixelPtr(selectedArea.left, y), cx.input->pixelStride,
                                    selection->pixelPtr(selectedArea.left, y), selectedArea.width(),
                                    totalChannels, out.pixelPtr(selectedArea.left, y));
        };

        for (int y = grown.top; y < grown.bottom; ++y) {
            this->checkAbort();
            const double by = y - anchorY + offY;
            BrickRow brickRow;
            field.rowAt(by, brickRow);
            // Only pits below the limit are kept, so the others need not be summed to the end.
            if (detail != 0)
                e4.fbmRowUpTo(grown.left, y, gw, pitLimit, pits.data(), pitX.data(), pitIndex.data(),
                              pitSums.data());
            // Away from the joints the edge noise cannot pull the coverage below 1, whatever its
            // value, so it is summed only where it can (elsewhere 0 stands in for it).
            int joints = 0;
            for (int i = 0; i < gw; ++i) {
                BrickSample v;
                field.valueInRowAcross(brickRow, wallAcross[i], v);
                jointDistanceX[i] = v.edgeDistanceX;
                brickHashes[i] = v.brickHash;
                const double a = detail != 0 && !(pits[i] > pitLimit) ? pits[i] : 0.0;
                const double pitEdge = detail != 0 ? std::fabs(std::min(0.0, a)) * 0.002 : 0;
                pitDepth[i] = a;
                pitEdges[i] = pitEdge;
                const double reach = edgeReach + pitEdge;
                const double fl = v.edgeDistanceY - reach;
                const double gl = v.edgeDistanceX * aspect - reach;
                const bool noCorner = !(R > 0) || fl >= R || gl >= R;
                edgeNoise[i] = 0;
                if (!(noCorner && (std::min(fl, gl) - B) * H - 0.5 >= 1.0)) {
                    jointX[joints] = wallX[i];
                    jointIndex[joints] = i;
                    ++joints;
                }
            }
            e1.fbmPoints(jointX.data(), by, joints, jointNoise.data());
            for (int k = 0; k < joints; ++k)
                edgeNoise[jointIndex[k]] = jointNoise[k];
            float* heightRow = heightsOf(y);
            const bool inArea = y >= area.top && y < area.bottom;
            T* colorRow = inArea ? colorsOf(y) : nullptr;
            int mortars = 0;
            for (int i = 0; i < gw; ++i) {
                const double e = std::fabs(edgeNoise[i] * 0.01 + pitEdges[i]);
                double Fd = brickRow.edgeDistanceY - e;
                double Gd = jointDistanceX[i] * aspect - e;
                if (R > 0 && Gd < R && Fd < R) {
                    const double g2 = std::max(B - 1, Gd - g(Fd));
                    const double f2 = std::max(B - 1, Fd - g(Gd));
                    Fd = f2;
                    Gd = g2;
                }
                const double D = std::min(Fd, Gd);
                const double cov = clampValue((D - B) * H - 0.5, 0.0, 1.0);
                distance[i] = D;
                coverage[i] = cov;
                if (cov < 1) {
                    mortarX[mortars] = grown.left + i;
                    mortarIndex[mortars] = i;
                    ++mortars;
                }
            }
            e3.fbmPoints(mortarX.data(), y, mortars, mortarDetail.data());
            e2.fbmPoints(mortarX.data(), y, mortars, mortarGrain.data());
            for (int k = 0; k < mortars; ++k) {
                detailRow[mortarIndex[k]] = mortarDetail[k];
                grainRow[mortarIndex[k]] = mortarGrain[k];
            }
            if (inArea) {
                // One lattice row per brick: the tone is read at x and y moved by the brick's offset.
                for (int i = 1; i < gw - 1;) {
                    const int n = brickHashes[i];
                    int end = i + 1;
                    while (end < gw - 1 && brickHashes[end] == n)
                        ++end;
                    const int count = end - i;
                    for (int k = 0; k < count; ++k) {
                        toneX[k] = (grown.left + i + k) + brickOffset[n];
                        tone[i + k] = 0;
                    }
                    NoiseRowAccumulator::points(e5, false, toneX.data(), count, e5.inverseCellWidth, 0.0,
                                                (y + brickOffset[n]) * e5.inverseCellHeight, e5.periodX,
                                                e5.periodY, 1.0, tone.data() + i);
                    i = end;
                }
            }
            for (int i = 0; i < gw; ++i) {
                const int n = brickHashes[i];
                const double a = pitDepth[i];
                const double D = distance[i];
                const double cov = coverage[i];
                const double J = cov > 0 ? std::max(0.0, a + m) : std::max(0.0, m);
                double j = 0;
                if (cov < 1 && D >= 0 && B > 0)
                    j = std::min(J, J * c * D * D / (B * B));
                if (cov < 1)
                    j += detailRow[i] * detail / 100.0;
                j = std::max(0.0, j);
                heightRow[i] = static_cast<float>(j + (J - j) * cov);

                if (!inArea || i == 0 || i == gw - 1)
                    continue;
                // Samples are computed straight into the pixel: a copy loop of a run-time length
                // becomes a library call per pixel.
                T* P = colorRow + (i - 1) * totalChannels;
                if (cov <= 0) {
                    const double grain = grainRow[i];
                    if (alpha)
                        P[ai] = mortar[ai];
                    for (int k = 0; k < nc; ++k)
                        P[cs0 + k] = toSample<T>(mortarLevel[k] + grain);
                    continue;
                }
                const double t = e5.clampValue(tone[i]);
                const double shift = (brickShift[n] + t * variation / 800.0) * 0.6;
                if (!alpha && cov == 1) {
                    // Whole coverage gives the brick's samples exactly.
                    for (int k = 0; k < nc; ++k)
                        P[cs0 + k] = toSample<T>(brickLevel[k] + shift);
                    continue;
                }
                T grainy[Pixel<T>::kMaxSamples];
                const T* mcs = mortar.colorSamples();
                if (cov < 1) {
                    const double grain = grainRow[i];
                    for (int k = 0; k < nc; ++k)
                        grainy[k] = toSample<T>(mortarLevel[k] + grain);
                    mcs = grainy;
                }
                T bs[Pixel<T>::kMaxSamples];
                for (int k = 0; k < nc; ++k)
                    bs[k] = toSample<T>(brickLevel[k] + shift);
                if (!alpha) {
                    for (int k = 0; k < nc; ++k)
                        P[cs0 + k] = static_cast<T>(mcs[k] + int((bs[k] - mcs[k]) * cov));
                    continue;
                }
                const int ma = mortar[ai], ba = brick[ai];
                const int A = ma + int((ba - ma) * cov);
                P[ai] = static_cast<T>(A);
                if (A == 0) {
                    for (int k = 0; k < nc; ++k)
                        P[cs0 + k] = 0;
                    continue;
                }
                const double k2 = clampValue(cov * ba / A, 0.0, 1.0);
                for (int k = 0; k < nc; ++k)
                    P[cs0 + k] = static_cast<T>(mcs[k] + int((bs[k] - mcs[k]) * k2));
            }
            if (y > area.top)
                shadeRow(y - 1);
            this->reportProgress(double(y - grown.top + 1) / grown.height());
        }
    }

    if (!cx.input)
        return;
    if (!cx.transparencyIsMask) {
        if (selection) {
            if (selectedArea.isEmpty()) {
                limitToSelection(out.bounds(), *cx.input, *selection, out);
            } else {
                for (const Rect& rest : subtractRect(out.bounds(), selectedArea))
                    limitToSelection(rest, *cx.input, *selection, out);
            }
        }
    } else if (cx.input->format.hasAlpha && out.format.hasAlpha) {
        alphaTimesInput(out.bounds(), *cx.input, out);
    }
}

template class BrickWallRenderStageTask<uchar>;
template class BrickWallRenderStageTask<ushort>;

} // namespace lustrane
