/*
 * Computes the wall's heights and unlit colours row by row from cell and noise fields. For each
 * row, locateRow displaces the pixels and finds the stones near them, textureRow reads a warped
 * texture there, and writeRow turns both into heights and colours. The three steps pass their
 * results through per-row vectors that the next row overwrites. Heights and colours are kept for
 * the whole area, so a row stays readable after later ones, but it must have been computed before
 * heights() or colours() is read for it.
 */
#include "effects/stonewall/StoneWallSurface.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"
#include "renderkit/fields/NoiseVector.h"

#include <algorithm>

namespace lustrane {

namespace {

template <class T> Pixel<T> opaqueColor(const VTColor& color, const PixelFormat& format) {
    Pixel<T> pixel(format);
    color.fillPixel(pixel);
    pixel.setOpaque();
    return pixel;
}

// Three stones to a cell on average; a seamless wall fits whole cells into the selection.
CellField stoneCells(const StoneWallSettings& s, double scale, const TileSize& tile) {
    CellField cells;
    cells.init();
    VTResult result = kResultDone;
    const double c0 = s.requestedCellSize();
    cells.setup(result, 3, c0, c0, s.seed, 1, scale, s.seamless, 0, tile.width, tile.height);
    // setup reports through result; throwing here keeps a failed set-up from reaching the
    // constructor's later members, which take their sizes from the cells.
    throwOnRenderResult(result);
    return cells;
}

// Every colour sample (not alpha) moved by shift in unit range.
template <class T> void shiftColours(Pixel<T>& p, double shift) {
    const double full = SampleTraits<T>::full;
    T* c = p.colorSamples();
    for (int k = 0; k < p.format.colourChannels; ++k)
        c[k] = toSampleValue<T>(c[k] / full + shift);
}

TileSize tileOf(const Rect& r) {
    return TileSize{r.width(), r.height()};
}

} // namespace

// Members are initialised in the order the class declares them, and later ones depend on earlier
// ones: m_grown gives m_gw, and m_cells gives m_ch, from which the noise sizes follow. The edge
// noise's cell shrinks from 0.5 of the cell height at roughness 0 to 0.375 at 50 and 0.25 at 100.
// Multiplying by inverseScale turns render pixels into full-size ones. At mortarThickness 100, m_j
// is 0.125 * 0.4, or 0.05 of the cell height.
template <class T>
StoneWallSurface<T>::StoneWallSurface(const StoneWallSettings& st, const RenderContext<T>& cx,
                                      const PixelFormat& format, const Rect& area)
    : m_area(area), m_grown(area.inflated(1)), m_gw(m_grown.width()), m_channels(format.totalChannels),
      m_cells(stoneCells(st, cx.inverseScale, tileOf(cx.maskRect))), m_ch(m_cells.cellHeight),
      m_a(0.5 * m_ch + 1), m_j(0.125 * m_ch * st.mortarWidth()), m_speckle(st.speckle()),
      m_grain(st.grainAmplitude()), m_sh(st.surfaceHeight / 100.0), m_flat(st.flat), m_seamless(st.seamless),
      m_mortar(opaqueColor<T>(st.mortarColor, format)), m_stone(opaqueColor<T>(st.stoneColor, format)),
      m_edge(
          CellSize{0.5 * m_ch * cx.inverseScale +
                       (0.25 * m_ch * cx.inverseScale - 0.5 * m_ch * cx.inverseScale) * st.roughness / 100,
                   0.5 * m_ch * cx.inverseScale +
                       (0.25 * m_ch * cx.inverseScale - 0.5 * m_ch * cx.inverseScale) * st.roughness / 100},
          0.05 * m_ch, st.seed, 0.5, cx.inverseScale, st.seamless, tileOf(cx.maskRect), true),
      m_warp(CellSize{2 * 0.05 * m_ch * cx.inverseScale, 0.05 * m_ch * cx.inverseScale}, 0.05 * m_ch, st.seed,
             0.5, cx.inverseScale, st.seamless, tileOf(cx.maskRect), true),
      // Its size is not brought to full size first, unlike the others': at a reduced scale the
      // speckle is finer than at full size. Kept so, since final renders are unaffected.
      m_speckleField(CellSize{0.005 * m_ch, 0.005 * m_ch}, 1.28, st.seed, cx.inverseScale, st.seamless,
                     tileOf(cx.maskRect), false),
      m_texture(CellSize{2.5 * m_ch * cx.inverseScale, 2.5 * m_ch * cx.inverseScale}, 0.5, st.seed, 0.8,
                cx.inverseScale, st.seamless, tileOf(cx.maskRect), true),
      m_cache(m_stone, st.variation, 10 * m_cells.cellWidth, 10 * m_ch), m_dx(m_gw), m_dy(m_gw),
      m_edgeDistance(m_gw), m_px(m_gw), m_py(m_gw), m_f1(m_gw), m_f2(m_gw), m_rotX(m_gw), m_rotY(m_gw),
      m_ux(m_gw), m_uy(m_gw), m_wx(m_gw), m_wy(m_gw), m_tex(m_gw), m_noise(std::max(1, area.width())),
      m_records(m_gw), m_heights(static_cast<std::size_t>(m_gw) * m_grown.height()),
      m_colours(static_cast<std::size_t>(area.width()) * area.height() * m_channels) {}

// The order matters: textureRow needs the points and records from locateRow, and writeRow needs
// the distances, the records and the texture.
template <class T> void StoneWallSurface<T>::computeRow(int y) {
    locateRow(y);
    textureRow();
    writeRow(y);
}

template <class T> void StoneWallSurface<T>::locateRow(int y) {
    noiseVectorsAlongRow(m_edge, m_grown.left, y, m_gw, m_dx.data(), m_dy.data());
    const double scale = m_ch * 0.75;
    NearbyFeature f[4];
    for (int i = 0; i < m_gw; ++i) {
        const int x = m_grown.left + i;
        // The displaced point is looked up, not the pixel itself; this is what makes the stones'
        // outlines irregular.
        m_cells.nearestFeatures(x + m_dx[i], y + m_dy[i], f[0], f[1], f[2], f[3], 0);
        m_edgeDistance[i] = cellEdgeDistance(f[0].offsetX, f[0].offsetY, f[1].offsetX, f[1].offsetY,
                                             f[2].offsetX, f[2].offsetY, f[3].offsetX, f[3].offsetY) *
                            scale;
        // writeRow uses the gap between these two distances, which is 0 midway between two stones'
        // features and grows towards the nearer one.
        m_f1[i] = f[0].distance;
        m_f2[i] = f[1].distance;
        const StoneRecord<T>& r = m_cache.record(f[0].featureId);
        // textureRow and writeRow read the records through these pointers, so the cache must not
        // move or drop a record before the row is done.
        m_records[i] = &r;
        // A seamless wall reads each stone's texture from the stone's own feature, so that every copy
        // of a stone looks alike; otherwise from the picture's origin.
        // (The feature's place is found from its offset: its position is that of the tile's first copy.)
        const double px = m_seamless ? f[0].offsetX * m_cells.cellWidth - m_dx[i] : x;
        const double py = m_seamless ? f[0].offsetY * m_cells.cellHeight - m_dy[i] : y;
        m_px[i] = px;
        m_py[i] = py;
        m_rotX[i] = r.cosine * px - r.sine * py;
        m_rotY[i] = r.sine * px + r.cosine * py;
    }
}

template <class T> void StoneWallSurface<T>::textureRow() {
    // Only the warp is read at the rotated points. Its cells are twice as wide as they are high,
    // so their long side turns with each stone.
    noiseVectorsAtPoints(m_warp, m_rotX.data(), m_rotY.data(), m_gw, m_ux.data(), m_uy.data());
    for (int i = 0; i < m_gw; ++i) {
        const StoneRecord<T>& r = *m_records[i];
        // Each stone's own offset moves it to another part of the texture, so that neighbouring
        // stones need not continue one pattern.
        m_wx[i] = m_px[i] + r.offsetX + 10 * m_ux[i];
        m_wy[i] = m_py[i] + r.offsetY + 10 * m_uy[i];
    }
    m_texture.fbmAtPoints(m_wx.data(), m_wy.data(), m_gw, m_tex.data());
}

template <class T> void StoneWallSurface<T>::writeRow(int y) {
    const double a = m_a, j = m_j, sh = m_sh;
    float* heights = m_heights.data() + static_cast<std::size_t>(y - m_grown.top) * m_gw;
    const bool inArea = y >= m_area.top && y < m_area.bottom;
    if (inArea)
        noiseValuesAlongRow(m_speckleField, m_area.left, y, m_area.width(), m_noise.data());
    // The margin rows get heights alone: no noise is read for them and colours stays null, which
    // the test inside the loop keeps from being used.
    T* colours =
        inArea ? m_colours.data() + static_cast<std::size_t>(y - m_area.top) * m_area.width() * m_channels
               : nullptr;
    Pixel<T> mortar(m_mortar.format), stone(m_mortar.format), mixed(m_mortar.format);
    for (int i = 0; i < m_gw; ++i) {
        const double e = m_edgeDistance[i];
        const double m = clampValue(e - j, 0.0, 1.0);
        const double hs = (m_f2[i] - m_f1[i]) * sh * a + (m_tex[i] + 0.5) * a * 0.15;
        // With j 2, hs 10 and e 2.25, m is 0.25 and the height is 8.575 in a rounded joint or 2.5
        // in a flat one.
        heights[i] = static_cast<float>(stoneWallHeight(e, j, hs, m_flat));
        const int x = m_grown.left + i;
        if (!inArea || x < m_area.left || x >= m_area.right)
            continue;
        const double n = m_noise[x - m_area.left];
        // Each pixel starts from a fresh copy, or the shifts would add up along the row.
        copySamples(m_mortar.samples, mortar.samples, m_channels);
        shiftColours(mortar, m_speckle * n);
        const Pixel<T>* result = &mortar;
        if (m > 0) {
            // The grain changes this pixel's copy only; the cached record keeps its colour.
            copySamples(m_records[i]->pixel.samples, stone.samples, m_channels);
            if (m_grain > 0)
                shiftColours(stone, n * m_grain);
            mixPixels(m, mortar, stone, mixed);
            result = &mixed;
        }
        copySamples(result->samples, colours + static_cast<std::size_t>(x - m_area.left) * m_channels,
                    m_channels);
    }
}

template class StoneWallSurface<uchar>;
template class StoneWallSurface<ushort>;

} // namespace lustrane
