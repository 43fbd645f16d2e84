#pragma once

#include "filter/values/VTColor.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"
#include "image/blur/ResamplingGaussian.h"
#include "image/geometry/Rect.h"

#include <list>
#include <memory>
#include <type_traits>
#include <vector>

namespace lustrane {

// One point of a bolt path, full-resolution pixels.
struct BoltPoint {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    bool hasFlash = false;
};

using BoltPath = std::vector<BoltPoint>;

// The glow of one render blurred at its reduced scale over the whole limit, made once; every task
// interpolates its own part of it instead of blurring the glow of its part and a margin as wide as
// the glow's reach.
struct BoltGlow {
    ResamplingGaussian blur;
    std::shared_ptr<const SingleChannelImage<float>> small;
};

// Jagged, branching paths of arcs and veins: main bolts by midpoint displacement between two points,
// side branches by biased random walks. Every draw comes from generators seeded from the caller's seed
// and positions along the path, so equal inputs give equal paths in every task.
class BoltGenerator {
public:
    // branching, branchSpread and jaggedness are percentages.
    BoltGenerator(const Rect& bounds, double branching, double branchSpread, double jaggedness,
                  double stepLength);

    void generateBolt(const BoltPoint& start, const BoltPoint& end, bool taperEnd, int seed);
    void subdivideBolt(const BoltPoint& start, double directionX, double directionY, double length, int seed,
                       int depth);

    static int blurMarginFor(double radius);

    // Core, glow and flashes composited over image from the inner to the outer colour; scale is the
    // number of full-resolution pixels per image pixel. Abort throws RenderAbortException.
    void render8(Image<uchar>& image, const Rect& limit, double scale, double glowOpacity, double glowWidth,
                 double flashSize, double flashPerspective, double thickness, const VTColor& innerColor,
                 const VTColor& outerColor, bool aroundShape, const SingleChannelImage<uchar>& shapeMask,
                 const AbortTester& abortTester, ProgressUpdateSink* progress, double from, double to,
                 const BoltGlow* glow = nullptr) const;
    void render16(Image<ushort>& image, const Rect& limit, double scale, double glowOpacity, double glowWidth,
                  double flashSize, double flashPerspective, double thickness, const VTColor& innerColor,
                  const VTColor& outerColor, bool aroundShape, const SingleChannelImage<ushort>& shapeMask,
                  const AbortTester& abortTester, ProgressUpdateSink* progress, double from, double to,
                  const BoltGlow* glow = nullptr) const;
    // The glow render8 and render16 take for the same arguments, made once for a render of many
    // tasks; null when the glow is too narrow to gain from it (render then blurs its own).
    // Runs on the thread pool. Abort throws RenderAbortException.
    template <class T>
    std::shared_ptr<const BoltGlow>
    prepareGlow(const Rect& limit, double scale, double glowOpacity, double glowWidth, double thickness,
                bool aroundShape, const SingleChannelImage<T>& shapeMask, const AbortTester& abortTester,
                ProgressUpdateSink* progress, double from, double to) const;
    // render8 or render16 by sample type, for code templated over it.
    template <class T>
    void render(Image<T>& image, const Rect& limit, double scale, double glowOpacity, double glowWidth,
                double flashSize, double flashPerspective, double thickness, const VTColor& innerColor,
                const VTColor& outerColor, bool aroundShape, const SingleChannelImage<T>& shapeMask,
                const AbortTester& abortTester, ProgressUpdateSink* progress, double from, double to,
                const BoltGlow* glow = nullptr) const {
        static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value,
                      "8- or 16-bit samples");
        if constexpr (std::is_same<T, uchar>::value)
            render8(image, limit, scale, glowOpacity, glowWidth, flashSize, flashPerspective, thickness,
                    innerColor, outerColor, aroundShape, shapeMask, abortTester, progress, from, to, glow);
        else
            render16(image, limit, scale, glowOpacity, glowWidth, flashSize, flashPerspective, thickness,
                     innerColor, outerColor, aroundShape, shapeMask, abortTester, progress, from, to, glow);
    }
    // The paths as soft veins (maximum), optionally wrapped into tile. 0 done, 1 aborted, −108 out of memory.
    VTResult drawVeins(SingleChannelImage<float>& canvas, double scale, bool wrap, const Rect& tile,
                       const AbortTester& abortTester, ProgressUpdateSink* progress, double to) const;

    std::list<BoltPath> paths;
    Rect bounds;
    double walkBias;
    double branching;
    double minBranchAngle;
    double maxBranchAngle;
    double maxTurn;
    double stepLength;
    double displacement;

private:
    struct BranchSchedule;
    struct SegmentEnd {
        double x, y, p;
    };
    void displaceBoltSegment(const SegmentEnd& a, const SegmentEnd& b, double rA, double rB, int seed,
                             double total, double dirX, double dirY, BranchSchedule& schedule,
                             BoltPath& path);
    template <class T>
    void renderTyped(Image<T>& image, const Rect& limit, double scale, double glowOpacity, double glowWidth,
                     double flashSize, double flashPerspective, double thickness, const VTColor& innerColor,
                     const VTColor& outerColor, bool aroundShape, const SingleChannelImage<T>& shapeMask,
                     const AbortTester& abortTester, ProgressUpdateSink* progress, double from, double to,
                     const BoltGlow* glow) const;
    // The core of every path (maximum, full scale FS) into the samples of core it covers.
    void drawCore(SingleChannelImage<double>& core, double scale, double fullScale) const;
};

// Soft stamps of the arc core (maximum): a disc, and a quadrilateral joining two discs.
void drawBoltDisc(SingleChannelImage<double>& image, double cx, double cy, double radius, double value);
void drawBoltSegment(SingleChannelImage<double>& image, double x0, double y0, double r0, double x1, double y1,
                     double r1, double value);

} // namespace lustrane
