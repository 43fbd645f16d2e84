#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cstring>

using namespace lustrane;
using namespace lustrane::test;

namespace {

bool samePixels(const Image<uchar>& a, const Image<uchar>& b, const Rect& r) {
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        if (std::memcmp(a.pixelPtr(r.left, y), b.pixelPtr(r.left, y), std::size_t(r.width()) * 3) != 0)
            return false;
    return true;
}

} // namespace

// The preview reads the parts it shows from the image's halvings: a part
// read alone equals the same part of the whole picture read at that size.
TEST(PreviewInputTest, APartReadsAsTheSamePartOfTheWholePicture) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    StandaloneHostAdapter& a = *host.adapter;
    QSignalSpy done(&a, &IHostAdapter::ImagePyramidDone);
    ASSERT_TRUE(done.count() > 0 || done.wait(10000));
    const PixelFormat format = a.pixelFormat(nullptr);
    struct Case {
        IntSize size;
        Rect part;
    } cases[] = {
        {{1200, 800}, {300, 200, 700, 500}}, // full size: a copy of the file
        {{600, 400}, {0, 0, 200, 150}},      // a level of its own
        {{465, 310}, {100, 50, 465, 310}},   // between levels
        {{37, 25}, {10, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        Image<uchar> whole(format, Rect(0, 0, c.size.width, c.size.height));
        ASSERT_EQ(a.readScaledImage(whole, c.size, true), kResultDone);
        Image<uchar> part(format, c.part);
        ASSERT_EQ(a.readScaledImage(part, c.size, true), kResultDone);
        EXPECT_TRUE(samePixels(part, whole, c.part)) << c.size.width;
    }
    // At full size the pixels are the file's own.
    Image<uchar> full(format, Rect(0, 0, 1200, 800));
    ASSERT_EQ(a.readScaledImage(full, {1200, 800}, true), kResultDone);
    const Image<uchar> file(format, *a.currentImageBuffer());
    EXPECT_TRUE(samePixels(full, file, full.bounds()));
}
