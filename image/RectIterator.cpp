/*
 * Puts the walk on the rectangle's top-left point; an empty rectangle starts out invalid, with a
 * total of 0.
 */
#include "image/RectIterator.h"

namespace lustrane {

void RectIteratorLeftToRightTopToBottom::startInRect(const Rect& r, ProgressUpdateSink* s, double f,
                                                     double t) {
    rect = r;
    sink = s;
    from = f;
    to = t;
    x = r.left;
    y = r.top;
    count = 0;
    valid = !r.isEmpty();
    total = valid ? r.width() * r.height() : 0;
}

} // namespace lustrane
