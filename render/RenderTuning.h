#pragma once

namespace lustrane {

// Process-wide overrides of how a final render cuts its work, for tests and
// measurements that must see the same pixels under other tiles and thread
// counts. Zero (the default) leaves the product's own choice.

// Edge in pixels of the square tiles of every effect pipeline.
void setTileEdgeOverride(int edge);
int tileEdgeOverride();

// Tasks per stage of a render that runs on several threads; a render asked
// to run on one thread stays on one.
void setThreadCountOverride(int count);
int threadCountOverride();

// How many tasks a stage of a render splits into: the override, else the
// process's usable cores (platform::usableCoreCount), or 1 when the render is not multithreaded.
int renderThreadCount(bool multithreaded);

// Sets both overrides for its lifetime and puts the earlier ones back.
class RenderTuningScope {
public:
    explicit RenderTuningScope(int tileEdge, int threadCount = 0);
    ~RenderTuningScope();
    RenderTuningScope(const RenderTuningScope&) = delete;
    RenderTuningScope& operator=(const RenderTuningScope&) = delete;

private:
    int m_tileEdge;
    int m_threadCount;
};

} // namespace lustrane
