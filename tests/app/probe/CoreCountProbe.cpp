// Prints the thread counts the filter application takes for itself, for a test that runs it
// under a narrowed affinity mask.
#include "app/BaseGraphicsApplication.h"
#include "platform/CoreCount.h"
#include "render/RenderTuning.h"

#include <QThreadPool>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    lustrane::BaseGraphicsApplication app(argc, argv);
    std::printf("cores %d pool %d render %d\n", lustrane::platform::usableCoreCount(),
                QThreadPool::globalInstance()->maxThreadCount(), lustrane::renderThreadCount(true));
    return 0;
}
