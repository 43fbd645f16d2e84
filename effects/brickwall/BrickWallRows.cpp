/*
 * Turns the brick wall's settings into a relief and its colours, one pixel row per call of
 * heightsAndColours. A row passes through four steps that share scratch vectors as wide as the
 * grown area: readEdges finds bricks, pits and edge noise, coverRow makes joint distance and
 * coverage of them, toneRow reads the colour change inside the bricks, and writeRow combines the
 * lot. The steps must keep that order, since the later ones read what the earlier ones left.
 * Finished rows go into small rings, so a caller has to use a row before later calls overwrite it.
 */
#include "effects/brickwall/BrickWallRows.h"

#include "effects/brickwall/BrickWallLanes.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "image/PixelOperations.h"
#include "image/RandomGenerator.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/NoiseRowAccumulator.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// Declared without a body: a sample type without a specialisation below would compile here but
// fail to link.
template <class T> T toSample(double x);
template <> uchar toSample<uchar>(double x) {
    return toByteValue(x);
}
template <> ushort toSample<ushort>(double x) {
    return toUShortValue(x);
}

template <class T> Pixel<T> opaqueColor(const VTColor& color, const PixelFormat& format) {
    Pixel<T> pixel(format);
    color.fillPixel(pixel);
    pixel.setOpaque();
    return pixel;
}
// The fields' cells in full-size pixels, fractions (fx, fy) of the course height.
CellSize cell(double fx, double fy, double H, double s) {
    // H is in render pixels, and s turns it into full-size ones: a factor of 0.03 with H 20 and s
    // 2 gives a cell of 1.2.
    return CellSize{fx * H * s, fy * H * s};
}

} // namespace

// The profile takes its course height from the field, and the noise cells take theirs from the
// profile, so field, profile and noise must stay declared in this order.
BrickWallFields::BrickWallFields(const BrickWallSettings& st, double inverseScale, const TileSize& tile_)
    : tile(tile_), field(st.aspect * st.brickHeight, st.brickHeight, st.pattern, st.seed, inverseScale,
                         st.seamless, tile.width, tile.height),
      profile(st, field.brickHeight),
      edgeNoise(cell(0.8, 0.8, profile.H, inverseScale), st.roughness / 100.0 * 10.8, st.seed, 0.5,
                inverseScale, st.seamless, tile, false),
      grain(cell(0.005, 0.005, profile.H, inverseScale), st.detail / 500.0, st.seed, 0.5, inverseScale,
            st.seamless, tile, false),
      relief(cell(0.01, 0.01, profile.H, inverseScale), 2 * stablePow(profile.H, 0.4), st.seed, 0.5,
             inverseScale, st.seamless, tile, false),
      pits(cell(0.03, 0.01, profile.H, inverseScale), 2 * stablePow(profile.H, 0.4), st.seed, 0.5,
           inverseScale, st.seamless, tile, false),
      tone(cell(1, 1, profile.H, inverseScale), 1.0, st.seed, inverseScale, st.seamless, tile, true) {
    for (int n = 0; n < kHashes; ++n) {
        // The sum is taken unsigned so that a seed near the top of its range wraps round instead
        // of overflowing a signed int.
        RandomGenerator rng(static_cast<int>(static_cast<unsigned>(st.seed) + static_cast<unsigned>(n)));
        const double r = rng.uniformBetween(-0.5, 0.5);
        // At variation 100 the shift runs from -1/3 to 1/3; writeColours scales it by a further
        // 0.6, to at most 0.2 of full scale.
        brickShift[n] = r * st.variation / 150.0;
        // Whole course heights apart, so that bricks with different hashes read the tone noise at
        // different places.
        brickOffset[n] = n * profile.H;
    }
}

// Settings and fields are held by reference and must outlive this object. m_fields comes before
// the references and sizes derived from it, and the scratch vectors get their final length here.
template <class T>
BrickWallRows<T>::BrickWallRows(const BrickWallSettings& st, const RenderContext<T>& cx,
                                const PixelFormat& format, const Rect& area)
    : m_settings(st), m_area(area), m_grown(area.inflated(1)), m_gw(m_grown.width()), m_format(format),
      m_channels(format.totalChannels), m_fields(BrickWallFields::of(cx, st)), m_field(m_fields.field),
      m_profile(m_fields.profile), m_edgeNoise(m_fields.edgeNoise), m_grain(m_fields.grain),
      m_relief(m_fields.relief), m_pits(m_fields.pits), m_tone(m_fields.tone),
      m_pitLimit(2 * stablePow(m_profile.H, 0.4) * (st.detail / 100.0 * 1.75 - 0.75)),
      m_anchorY(cx.scaledMaskRect.bottom + m_profile.B * m_profile.H),
      // A brick's edge lies one full-size pixel beyond the joint: at a reduced scale, less than a pixel.
      m_edgeShift(0.5 - 1.0 / cx.inverseScale),
      // The largest |e| of the edge noise: it is clamped to its amplitude.
      m_edgeReach(m_edgeNoise.amplitude * 0.01), m_brickShift(m_fields.brickShift),
      m_brickOffset(m_fields.brickOffset), m_brick(opaqueColor<T>(st.brickColor, format)),
      m_mortar(opaqueColor<T>(st.mortarColor, format)), m_wallX(m_gw), m_wallAcross(m_gw), m_pitsRead(m_gw),
      m_pitDepth(m_gw), m_pitEdges(m_gw), m_pitX(m_gw), m_pitSums(m_gw), m_jointX(m_gw), m_jointNoise(m_gw),
      m_jointDistanceX(m_gw), m_edgeRow(m_gw), m_pitIndex(m_gw), m_jointIndex(m_gw), m_brickHashes(m_gw),
      m_coverage(m_gw), m_distance(m_gw), m_mortarX(m_gw), m_mortarRelief(m_gw), m_mortarGrain(m_gw),
      m_reliefRow(m_gw), m_grainRow(m_gw), m_toneRow(m_gw), m_toneX(m_gw), m_mortarIndex(m_gw),
      m_heightRows(3 * static_cast<std::size_t>(m_gw)),
      m_colorRows(2 * static_cast<std::size_t>(area.width()) * m_channels) {
    const double full = SampleTraits<T>::full;
    for (int k = 0; k < format.colourChannels; ++k) {
        m_mortarLevel[k] = m_mortar.colorSamples()[k] / full;
        m_brickLevel[k] = m_brick.colorSamples()[k] / full;
    }
    for (int i = 0; i < m_gw; ++i) {
        m_wallX[i] = (m_grown.left + i) - st.offsetX;
        m_wallAcross[i] = m_wallX[i] / m_field.brickWidth;
    }
}

// Rows just above and below the area need heights alone, so the tone is skipped there.
template <class T> void BrickWallRows<T>::heightsAndColours(int y) {
    // With no offset, by is -B * H at the mask's bottom edge: for B 0.025 and H 40 that is -1,
    // half a joint's width.
    const double by = y - m_anchorY + m_settings.offsetY;
    readEdges(y, by);
    coverRow(y);
    if (y >= m_area.top && y < m_area.bottom)
        toneRow(y);
    writeRow(y);
}

// Leaves the brick row, the brick hashes, the pit depths and the edge noise for coverRow and the
// steps after it. The edge noise is read at wall positions and so moves with the offsets, while
// the pits are read at plain pixel positions.
template <class T> void BrickWallRows<T>::readEdges(int y, double by) {
    const int gw = m_gw;
    const int detail = m_settings.detail;
    const double aspect = m_settings.aspect;
    const double pitLimit = m_pitLimit;
    const double edgeReach = m_edgeReach;
    const double B = m_profile.B, H = m_profile.H, R = m_profile.R;
    m_field.rowAt(by, m_brickRow);
    // Only pits below the limit are kept, so the others need not be summed to the end.
    if (detail != 0)
        m_pits.fbmRowUpTo(m_grown.left, y, gw, pitLimit, m_pitsRead.data(), m_pitX.data(), m_pitIndex.data(),
                          m_pitSums.data());
    const double* pits = m_pitsRead.data();
    const double* wallX = m_wallX.data();
    const double* wallAcross = m_wallAcross.data();
    double* jointDistanceX = m_jointDistanceX.data();
    std::int32_t* brickHashes = m_brickHashes.data();
    double* pitDepth = m_pitDepth.data();
    double* pitEdges = m_pitEdges.data();
    double* edgeRow = m_edgeRow.data();
    double* jointX = m_jointX.data();
    std::int32_t* jointIndex = m_jointIndex.data();
    // Every row of a course has the same bricks along it: they are found once per course.
    if (!m_courseKnown || !sameCourse(m_brickRow, m_course)) {
        for (int i = 0; i < gw; ++i) {
            BrickSample v;
            m_field.valueInRowAcross(m_brickRow, wallAcross[i], v);
            jointDistanceX[i] = v.edgeDistanceX;
            brickHashes[i] = v.brickHash;
        }
        m_course = m_brickRow;
        m_courseKnown = true;
    }
    const double edgeDistanceY = m_brickRow.edgeDistanceY;
    // Away from the joints the edge noise cannot pull the coverage below 1, whatever its value, so
    // it is summed only where it can (elsewhere 0 stands in for it).
    int joints = 0;
    int i = 0;
    // The lanes handle the first pixels and return where they stopped; the plain loop below goes
    // on from there and appends to the same list of joint pixels.
    if (brickwall::lanesAllowed()) {
        const brickwall::EdgeRowInputs in{pits,      wallX,         jointDistanceX, detail != 0, pitLimit,
                                          edgeReach, edgeDistanceY, aspect,         R,           B,
                                          H,         m_edgeShift};
        i = brickwall::edgesInLanes(in, gw, pitDepth, pitEdges, edgeRow, jointX, jointIndex, joints);
    }
    for (; i < gw; ++i) {
        // With detail 0 the pits were not read for this row, so the buffer must not be used.
        const double a = detail != 0 && !(pits[i] > pitLimit) ? pits[i] : 0.0;
        // Pits below zero alone wear the edge: a depth of -5 adds 0.01 brick heights, a positive
        // value adds nothing.
        const double pitEdge = detail != 0 ? std::fabs(std::min(0.0, a)) * 0.002 : 0;
        pitDepth[i] = a;
        pitEdges[i] = pitEdge;
        const double reach = edgeReach + pitEdge;
        // fl and gl are the smallest distances coverRow can arrive at before rounding, because the
        // wear it subtracts is at most reach.
        const double fl = edgeDistanceY - reach;
        const double gl = jointDistanceX[i] * aspect - reach;
        // Rounding applies where both distances are below R, so one lower bound at or above R
        // rules it out.
        const bool noCorner = !(R > 0) || fl >= R || gl >= R;
        edgeRow[i] = 0;
        // For example, fl 0.146, gl 0.246, R 0.12, B 0.025, H 40 and a shift of -0.5 give 0.121 *
        // 40 - 0.5 = 4.34: the pixel is whole brick whatever the noise says, and is left out.
        if (!(noCorner && (std::min(fl, gl) - B) * H + m_edgeShift >= 1.0)) {
            jointX[joints] = wallX[i];
            jointIndex[joints] = i;
            ++joints;
        }
    }
    // The noise is summed over the packed list of joint pixels, then scattered back to their
    // places in the row.
    m_edgeNoise.fbmPoints(jointX, by, joints, m_jointNoise.data());
    for (int k = 0; k < joints; ++k)
        edgeRow[jointIndex[k]] = m_jointNoise[k];
}

// Wears and rounds the brick outline, then turns the distance to it into coverage: 1 is brick, 0
// is mortar, and values between blend the two. Distances are in brick heights, which is why the
// one along the row is multiplied by the aspect.
template <class T> void BrickWallRows<T>::coverRow(int y) {
    const int gw = m_gw;
    const double aspect = m_settings.aspect;
    const double B = m_profile.B, H = m_profile.H, R = m_profile.R, edgeShift = m_edgeShift;
    const double edgeDistanceY = m_brickRow.edgeDistanceY;
    // How far a corner of radius R cuts in at distance u from the other edge: R at u = 0, nothing
    // at u = R. With R 0.12 and u 0.06 it is 0.12 - sqrt(0.0108), about 0.016. A negative u would
    // put a negative number under the root, so it gives 0.
    const auto g = [R](double u) {
        const double v = (2 * R - u) * u;
        return v >= 0 ? R - std::sqrt(v) : 0.0;
    };
    const double* edgeRow = m_edgeRow.data();
    const double* pitEdges = m_pitEdges.data();
    const double* jointDistanceX = m_jointDistanceX.data();
    double* distance = m_distance.data();
    double* coverage = m_coverage.data();
    double* mortarX = m_mortarX.data();
    std::int32_t* mortarIndex = m_mortarIndex.data();
    int mortars = 0;
    int i = 0;
    if (brickwall::lanesAllowed()) {
        const brickwall::CoverRowInputs in{edgeRow, pitEdges, jointDistanceX, edgeDistanceY, aspect, R,
                                           B,       H,        edgeShift,      m_grown.left};
        i = brickwall::coverInLanes(in, gw, distance, coverage, mortarX, mortarIndex, mortars);
    }
    for (; i < gw; ++i) {
        // The absolute value makes noise of either sign eat into the brick: -3 with a pit share of
        // 0.01 gives 0.02, so the outline does not grow.
        const double e = std::fabs(edgeRow[i] * 0.01 + pitEdges[i]);
        double Fd = edgeDistanceY - e;
        double Gd = jointDistanceX[i] * aspect - e;
        if (R > 0 && Gd < R && Fd < R) {
            // Both new distances are worked out from the old pair before either is stored; storing
            // one early would skew the other. The floor B - 1 keeps D - B from falling below -1.
            const double g2 = std::max(B - 1, Gd - g(Fd));
            const double f2 = std::max(B - 1, Fd - g(Gd));
            Fd = f2;
            Gd = g2;
        }
        const double D = std::min(Fd, Gd);
        // At full scale the shift is -0.5, so with B 0.025 and H 40 a distance of 0.05 lies one
        // pixel beyond the joint and gives 0.5; from 0.0625 on, coverage is 1.
        const double cov = clampValue((D - B) * H + edgeShift, 0.0, 1.0);
        distance[i] = D;
        coverage[i] = cov;
        if (cov < 1) {
            mortarX[mortars] = m_grown.left + i;
            mortarIndex[mortars] = i;
            ++mortars;
        }
    }
    m_relief.fbmPoints(mortarX, y, mortars, m_mortarRelief.data());
    m_grain.fbmPoints(mortarX, y, mortars, m_mortarGrain.data());
    // Pixels of whole brick keep relief and grain from earlier rows, so these two rows may be used
    // only where coverage is below 1.
    for (int k = 0; k < mortars; ++k) {
        m_reliefRow[mortarIndex[k]] = m_mortarRelief[k];
        m_grainRow[mortarIndex[k]] = m_mortarGrain[k];
    }
}

// Works on runs of pixels with equal hashes, since these share one offset and hence one y in the
// noise. Neighbouring bricks with the same hash simply form one run. The first and last pixel of
// the grown row get no colour and are passed over.
template <class T> void BrickWallRows<T>::toneRow(int y) {
    const int gw = m_gw;
    const NoiseField<double>& e5 = m_tone;
    const std::int32_t* brickHashes = m_brickHashes.data();
    double* tone = m_toneRow.data();
    double* toneX = m_toneX.data();
    // The tone is read at x and y moved by the brick's offset.
    for (int i = 1; i < gw - 1;) {
        const int n = brickHashes[i];
        int end = i + 1;
        while (end < gw - 1 && brickHashes[end] == n)
            ++end;
        const int count = end - i;
        // The hash indexes tables of kHashes entries, so it must lie in 0 to 255.
        const double offset = m_brickOffset[n];
        for (int k = 0; k < count; ++k) {
            toneX[k] = (m_grown.left + i + k) + offset;
            // Cleared first because the call below accumulates into the row.
            tone[i + k] = 0;
        }
        NoiseRowAccumulator::points(e5, false, toneX, count, e5.inverseCellWidth, 0.0,
                                    (y + offset) * e5.inverseCellHeight, e5.periodX, e5.periodY, 1.0,
                                    tone + i);
        i = end;
    }
}

// Bundles pointers into the row's scratch for the lanes. The values are matched by position, so
// their order must follow the struct's.
template <class T> brickwall::WallRowInputs BrickWallRows<T>::rowInputs() const {
    return {m_brickHashes.data(), m_pitDepth.data(), m_distance.data(),   m_coverage.data(),
            m_reliefRow.data(),   m_grainRow.data(), m_toneRow.data(),    m_brickShift,
            m_profile.B,          m_profile.depth,   m_profile.curvature, m_settings.detail,
            m_settings.variation, m_tone.amplitude,  m_mortarLevel,       m_brickLevel};
}

template <class T> void BrickWallRows<T>::writeRow(int y) {
    const int gw = m_gw;
    const bool lanes = brickwall::lanesAllowed();
    const brickwall::WallRowInputs in = rowInputs();
    float* heightRow = m_heightRows.data() + heightsStart(y);
    const int first = lanes ? brickwall::wallHeightsInLanes(in, gw, heightRow) : 0;
    writeHeights(first, heightRow);
    // This also guards coloursStart: for the row above the area y - top is -1, which has no valid
    // place in the ring.
    if (!(y >= m_area.top && y < m_area.bottom))
        return;
    T* colorRow = m_colorRows.data() + coloursStart(y);
    // Pixel 0 of the grown row lies left of the area, so colours start at pixel 1, which goes to
    // the start of colorRow.
    int from = 1;
    if (lanes && !m_format.hasAlpha && m_channels == 3)
        from = brickwall::wallColoursInLanes(in, 1, gw - 1, m_mortar.colorSamples(), colorRow);
    writeColours(from, colorRow);
}

// Works out a face height J and a mortar height j, then blends them by coverage.
template <class T> void BrickWallRows<T>::writeHeights(int from, float* heightRow) const {
    const int gw = m_gw;
    const int detail = m_settings.detail;
    const double B = m_profile.B, m = m_profile.depth, c = m_profile.curvature;
    const double* pitDepth = m_pitDepth.data();
    const double* distance = m_distance.data();
    const double* coverage = m_coverage.data();
    const double* reliefRow = m_reliefRow.data();
    for (int i = from; i < gw; ++i) {
        const double a = pitDepth[i];
        const double D = distance[i];
        const double cov = coverage[i];
        // The face stands at the joint's depth, changed by its pit; where there is no brick at
        // all, the pit is ignored.
        const double J = cov > 0 ? std::max(0.0, a + m) : std::max(0.0, m);
        double j = 0;
        // The floor rises as the square of the distance from the joint's middle. With curvature
        // 0.75 it reaches 0.75 J at D = B, and at D = 1.2 B the 1.08 J is capped to J. Testing B
        // keeps a joint of no width from dividing by zero.
        if (cov < 1 && D >= 0 && B > 0)
            j = std::min(J, J * c * D * D / (B * B));
        if (cov < 1)
            j += reliefRow[i] * detail / 100.0;
        // Relief may be negative and would otherwise push the mortar below zero.
        j = std::max(0.0, j);
        // With J 4, j 1 and coverage 0.5 the height is 2.5.
        heightRow[i] = static_cast<float>(j + (J - j) * cov);
    }
}

// Takes the cheapest path a pixel allows: bare mortar with its grain, whole brick without alpha,
// or a mix of the two.
template <class T> void BrickWallRows<T>::writeColours(int from, T* colorRow) const {
    const int gw = m_gw;
    const int variation = m_settings.variation;
    const bool alpha = m_format.hasAlpha;
    const int nc = m_format.colourChannels;
    const int totalChannels = m_channels;
    const int cs0 = m_format.colourStart();
    const int ai = m_format.alphaIndex();
    const std::int32_t* brickHashes = m_brickHashes.data();
    const double* coverage = m_coverage.data();
    const double* grainRow = m_grainRow.data();
    const double* tone = m_toneRow.data();
    const double* mortarLevel = m_mortarLevel;
    const double* brickLevel = m_brickLevel;
    const T* mortarSamples = m_mortar.colorSamples();
    const int ma = alpha ? m_mortar[ai] : 0, ba = alpha ? m_brick[ai] : 0;
    for (int i = from; i < gw - 1; ++i) {
        const int n = brickHashes[i];
        const double cov = coverage[i];
        // Samples are computed straight into the pixel: a copy loop of a run-time length becomes a
        // library call per pixel.
        T* P = colorRow + (i - 1) * totalChannels;
        if (cov <= 0) {
            const double grain = grainRow[i];
            if (alpha)
                P[ai] = static_cast<T>(ma);
            for (int k = 0; k < nc; ++k)
                P[cs0 + k] = toSample<T>(mortarLevel[k] + grain);
            continue;
        }
        const double t = m_tone.clampValue(tone[i]);
        // One shift serves all colour channels, so it lightens or darkens: a brick shift of 0.2
        // and t 0.4 at variation 100 give (0.2 + 0.05) * 0.6 = 0.15 of full scale.
        const double shift = (m_brickShift[n] + t * variation / 800.0) * 0.6;
        if (!alpha && cov == 1) {
            // Whole coverage gives the brick's samples exactly.
            for (int k = 0; k < nc; ++k)
                P[cs0 + k] = toSample<T>(brickLevel[k] + shift);
            continue;
        }
        T grainy[Pixel<T>::kMaxSamples];
        const T* mcs = mortarSamples;
        // At whole coverage the grain row may hold an older row's value, so the plain mortar
        // samples stand in; their weight is then nil.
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
            // The cast drops the fraction towards the mortar: from 100 to 141 at 0.5 the step 20.5
            // becomes 20, giving 120.
            for (int k = 0; k < nc; ++k)
                P[cs0 + k] = static_cast<T>(mcs[k] + int((bs[k] - mcs[k]) * cov));
            continue;
        }
        const int A = ma + int((ba - ma) * cov);
        P[ai] = static_cast<T>(A);
        if (A == 0) {
            for (int k = 0; k < nc; ++k)
                P[cs0 + k] = 0;
            continue;
        }
        // The brick's share of the mixed alpha. Both colours were made opaque in the constructor,
        // so it comes to the coverage itself.
        const double k2 = clampValue(cov * ba / A, 0.0, 1.0);
        for (int k = 0; k < nc; ++k)
            P[cs0 + k] = static_cast<T>(mcs[k] + int((bs[k] - mcs[k]) * k2));
    }
}

// The header declares these two instantiations extern, so their code has to be generated here.
template class BrickWallRows<uchar>;
template class BrickWallRows<ushort>;

} // namespace lustrane
