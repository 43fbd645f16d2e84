#pragma once

#include "image/VTResult.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace lustrane {

class Filter;
class IHostAdapter;
class RenderDelegate;

// Renders a list of images at full size, one after the other, each with its
// own parameters, through a delegate that loads and saves them (to disk) or
// through the host adapter (to the host). Both loops stop at the first abort
// and record one statistics event per rendered image.
class Renderer : public QObject {
    Q_OBJECT
public:
    using FilterMaker = std::function<std::shared_ptr<Filter>()>;

    // Without arguments the host adapter and the filter kind come from the
    // filter service object; tests hand in their own.
    explicit Renderer(IHostAdapter* host = nullptr, FilterMaker makeFilter = nullptr);

    // Both return 0 when every image rendered (and loaded and saved); else the
    // worst failure of the run (-108 over -1 over 1); -1 when nothing was rendered.
    VTResult renderToDisk(RenderDelegate* delegate, const QList<int>& imageIDs);
    VTResult renderToHost(RenderDelegate* delegate, const QList<int>& imageIDs);

private:
    VTResult run(RenderDelegate* delegate, const QList<int>& imageIDs, bool toHost);

    IHostAdapter* m_host;
    FilterMaker m_makeFilter;
};

} // namespace lustrane
