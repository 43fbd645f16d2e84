// The smear's four-lane kernels, compiled for AVX2; SmearAlongField.cpp calls them only where the
// processor level allows.

#if defined(__x86_64__)

#include "renderkit/smoothing/SmearLanesAvx2.h"

namespace lustrane {
namespace smearing {
namespace {

// Turns the run-time flags into template arguments, so smearGroup's tests of Wrap and Constant at
// each step are settled at compile time.
template <class T, int NC, bool Alpha> Group<T> walkGroup(bool wrap, bool constant) {
    if (wrap)
        return constant ? &smearGroup<T, NC, Alpha, true, true> : &smearGroup<T, NC, Alpha, true, false>;
    return constant ? &smearGroup<T, NC, Alpha, false, true> : &smearGroup<T, NC, Alpha, false, false>;
}

} // namespace

// Any nc but 1 gets the three-colour kernel: nc 3 with alpha and constant but no wrap gives
// smearGroup<T, 3, true, false, true>.
template <class T> Group<T> fourLaneGroup(int nc, bool alpha, bool wrap, bool constant) {
    if (nc == 1)
        return alpha ? walkGroup<T, 1, true>(wrap, constant) : walkGroup<T, 1, false>(wrap, constant);
    return alpha ? walkGroup<T, 3, true>(wrap, constant) : walkGroup<T, 3, false>(wrap, constant);
}

// Takes no alpha, wrap or constant flag: the record kernel sums no alpha, never wraps, and reads
// each step vector from the records.
template <class T> Group<T> fourLaneRecordGroup(int nc) {
    return nc == 1 ? &smearRecordGroup<T, 1> : &smearRecordGroup<T, 3>;
}

// The template bodies are in this source file, so another sample type needs its own instantiations
// here to link.
template Group<uchar> fourLaneGroup<uchar>(int, bool, bool, bool);
template Group<ushort> fourLaneGroup<ushort>(int, bool, bool, bool);
template Group<uchar> fourLaneRecordGroup<uchar>(int);
template Group<ushort> fourLaneRecordGroup<ushort>(int);

} // namespace smearing
} // namespace lustrane

#endif
