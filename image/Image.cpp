#include "image/Image.h"

namespace lustrane {

// Compiled once here for the four sample types (iterators included), so that
// every member builds for each of them even before a caller uses it.
template class Image<uchar>;
template class Image<ushort>;
template class Image<float>;
template class Image<double>;
template class SingleChannelImage<uchar>;
template class SingleChannelImage<ushort>;
template class SingleChannelImage<float>;
template class SingleChannelImage<double>;

} // namespace lustrane
