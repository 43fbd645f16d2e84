/*
 * Checks the brush that paints the background behind transparent images, as built from the stored
 * style, size and colour. Each case fills the store, lets transparencyBackgroundBrush change a red
 * brush, and samples corners of the resulting tile. Unknown styles are checked separately.
 */
#include "PrefsTestSupport.h"

#include "ui/common/StyleHelpers.h"

#include <QBrush>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using TransparencyBrushTest = PrefsFixture;

TEST_F(TransparencyBrushTest, TheTileFollowsTheStoreAndBadValuesCannotHurt) {
    // The tile is two squares wide, so the default size 8 gives 16. Sizes below 1 count as 1 and
    // give 2, and the huge one is limited to 256, giving 512. Colour parts are clamped too: 300
    // becomes 255 and -5 becomes 0.
    struct Case {
        QVariant size;
        QVariant color1;
        int tile;       // side of the tile
        QColor topLeft; // colour 1 as painted
    } cases[] = {
        {QVariant(), QVariant(), 16, QColor(204, 204, 204)},
        {1, QVariant(), 2, QColor(204, 204, 204)},
        {0, QVariant(), 2, QColor(204, 204, 204)},
        {-40, QVariant(), 2, QColor(204, 204, 204)},
        {1000000, QVariant(), 512, QColor(204, 204, 204)},
        {8, "Purple", 16, QColor(192, 192, 192)},
        {8, "RGB: 300 -5 20 ", 16, QColor(255, 0, 20)},
        {8, "Gray: 0 ", 16, QColor(0, 0, 0)}, // converted, not replaced by the default
    };
    for (const Case& c : cases) {
        QSettings().clear();
        QSettings().setValue("FilterDialog/Preview Matte", 0);
        if (c.size.isValid())
            QSettings().setValue("FilterDialog/Preview Checkerboard Size", c.size);
        if (c.color1.isValid())
            QSettings().setValue("FilterDialog/Preview Checkerboard Color 1", c.color1);
        QBrush brush(Qt::red);
        transparencyBackgroundBrush(brush);
        const QImage tile = brush.textureImage();
        ASSERT_EQ(tile.size(), QSize(c.tile, c.tile)) << c.size.toString().toStdString();
        EXPECT_EQ(QColor(tile.pixel(0, 0)), c.topLeft) << c.color1.toString().toStdString();
        // The top right corner has colour 2 and the bottom right colour 1 again, which shows the
        // two-by-two pattern.
        EXPECT_EQ(QColor(tile.pixel(c.tile - 1, 0)), QColor(255, 255, 255));
        EXPECT_EQ(QColor(tile.pixel(c.tile - 1, c.tile - 1)), c.topLeft);
    }
    for (const int style : {5, -1}) {
        QSettings().setValue("FilterDialog/Preview Matte", style);
        // Red serves as a mark here: for an unknown style the brush must come back unchanged.
        QBrush brush(Qt::red);
        transparencyBackgroundBrush(brush);
        EXPECT_EQ(brush, QBrush(Qt::red)) << style;
    }
}

} // namespace
