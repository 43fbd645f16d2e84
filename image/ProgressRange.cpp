#include "image/ProgressRange.h"

namespace lustrane {

void ProgressRange::update(double fraction) {
    // A range that was never given its parent reports nothing rather than crash.
    if (!m_parent)
        return;
    m_parent->update(m_from + (m_to - m_from) * fraction);
}

} // namespace lustrane
