#include "BenchImages.h"
#include "image/ParallelParts.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    lustrane::ParallelParts::fitPoolToCores(); // as the program does: threads for the cores given
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lustrane::bench::printComparisons();
    return 0;
}
