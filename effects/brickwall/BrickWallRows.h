#pragma once

#include "effects/brickwall/BrickWallLanes.h"
#include "effects/brickwall/BrickWallSettings.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/fields/BrickField.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseField.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane {

// The wall's fields for one render: what the settings, the scale and the size of the area a seamless
// wall repeats over make of them. Immutable once made; every task of the render reads the same.
struct BrickWallFields {
    BrickWallFields(const BrickWallSettings& settings, double inverseScale, const TileSize& tile);

    const TileSize tile;
    const BrickField field;
    const BrickWallProfile profile;
    const FBMField<double> edgeNoise; // rough brick edges, read at the point in the wall
    const FBMField<double> grain;     // the mortar's colour grain
    const FBMField<double> relief;    // the mortar's relief
    const FBMField<double> pits;      // pits in the faces
    const NoiseField<double> tone;    // colour change inside a brick
    // Everything a brick's hash decides.
    static constexpr int kHashes = 256;
    double brickShift[kHashes];
    double brickOffset[kHashes];

    // The render's fields, made on its first call (a stage's createTasks, on the driving thread).
    template <class T>
    static const BrickWallFields& of(const RenderContext<T>& context, const BrickWallSettings& settings);
};

// The height field and the colours of a task's area, a row at a time: the
// heights over the area grown by one pixel (the shading's slopes read the
// neighbours), the colours over the area itself. Three rows of heights and
// two of colours are kept, so that row y can be shaded once row y + 1's
// heights are known. The fields and the scratch are the task's own.
template <class T> class BrickWallRows {
public:
    BrickWallRows(const BrickWallSettings& settings, const RenderContext<T>& context,
                  const PixelFormat& format, const Rect& area);

    const Rect& area() const { return m_area; }
    const Rect& grown() const { return m_grown; }
    const BrickWallProfile& profile() const { return m_profile; }

    // Heights of row y of the grown area and, inside the area, its colours;
    // rows come in order from grown().top.
    void heightsAndColours(int y);

    // Row y of the heights from grown().left, and of the colours from the area's left.
    const float* heights(int y) const { return m_heightRows.data() + heightsStart(y); }
    const T* colours(int y) const { return m_colorRows.data() + coloursStart(y); }

private:
    std::size_t heightsStart(int y) const { return static_cast<std::size_t>((y - m_grown.top) % 3) * m_gw; }
    std::size_t coloursStart(int y) const {
        return static_cast<std::size_t>((y - m_area.top) % 2) * m_area.width() * m_channels;
    }

    // Where each pixel of the row lies in its brick, its pits, and the edge
    // noise wherever it can reach the joints.
    void readEdges(int y, double by);
    // Distance to the joint after wear and rounding, coverage, and the
    // mortar's relief and grain where mortar shows.
    void coverRow(int y);
    // The colour change inside each brick, one lattice row per brick.
    void toneRow(int y);
    // The height of every pixel; inside the area, its colour.
    void writeRow(int y);
    // The plain loops of writeRow from pixel from on (the lanes do the pixels before).
    void writeHeights(int from, float* heightRow) const;
    void writeColours(int from, T* colorRow) const;
    brickwall::WallRowInputs rowInputs() const;

    const BrickWallSettings& m_settings;
    const Rect m_area;
    const Rect m_grown;
    const int m_gw;
    const PixelFormat m_format;
    const int m_channels;
    const BrickWallFields& m_fields;
    const BrickField& m_field;
    const BrickWallProfile& m_profile;
    const FBMField<double>& m_edgeNoise;
    const FBMField<double>& m_grain;
    const FBMField<double>& m_relief;
    const FBMField<double>& m_pits;
    const NoiseField<double>& m_tone;
    const double m_pitLimit;
    const double m_anchorY;
    const double m_edgeShift; // added to a pixel's distance beyond the joint before it is clamped
    const double m_edgeReach;
    const double* const m_brickShift; // the fields' tables
    const double* const m_brickOffset;

    Pixel<T> m_brick;
    Pixel<T> m_mortar;
    double m_mortarLevel[Pixel<T>::kMaxSamples];
    double m_brickLevel[Pixel<T>::kMaxSamples];

    BrickRow m_brickRow;
    // The course whose bricks m_jointDistanceX and m_brickHashes hold.
    BrickRow m_course;
    bool m_courseKnown = false;
    static bool sameCourse(const BrickRow& a, const BrickRow& b) {
        return a.row == b.row && a.hashRow == b.hashRow && a.lengthFactor == b.lengthFactor &&
               a.shift == b.shift;
    }
    // The wall's x positions, and the same in brick widths: alike on every row.
    std::vector<double> m_wallX, m_wallAcross;
    // The pits as read (0 above the limit) and what they add to the edge noise's reach.
    std::vector<double> m_pitsRead, m_pitDepth, m_pitEdges;
    // Scratch of the pits' early exit and of the edge noise, which is read only near the joints.
    std::vector<double> m_pitX, m_pitSums, m_jointX, m_jointNoise, m_jointDistanceX, m_edgeRow;
    std::vector<std::int32_t> m_pitIndex, m_jointIndex, m_brickHashes;
    // Per pixel of a row: coverage and joint distance, then the fields read where they matter
    // (relief and grain in the mortar, the brick's tone on the bricks), each summed a row at a time.
    std::vector<double> m_coverage, m_distance, m_mortarX, m_mortarRelief, m_mortarGrain, m_reliefRow,
        m_grainRow, m_toneRow, m_toneX;
    std::vector<std::int32_t> m_mortarIndex;

    std::vector<float> m_heightRows;
    std::vector<T> m_colorRows;
};

template <class T>
const BrickWallFields& BrickWallFields::of(const RenderContext<T>& context,
                                           const BrickWallSettings& settings) {
    struct Slot {
        std::unique_ptr<BrickWallFields> fields;
    };
    Slot& slot = context.renderSlots->template slot<Slot>();
    if (!slot.fields)
        slot.fields = std::make_unique<BrickWallFields>(
            settings, context.inverseScale, TileSize{context.maskRect.width(), context.maskRect.height()});
    return *slot.fields;
}

extern template class BrickWallRows<uchar>;
extern template class BrickWallRows<ushort>;

} // namespace lustrane
