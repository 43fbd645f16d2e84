#pragma once

#include "EffectRenderTestSupport.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace lustrane::test {

// One named set of settings to render for looking at.
struct EffectView {
    const char* name;
    std::vector<std::pair<std::int32_t, QVariant>> values;
};

// For looking at: the environment variable folderVariable names a folder holding starrgb.png and
// starmask.png (a picture and a selection of its shape). Effect F renders each view over them
// with that selection, into <folder>/<prefix><view>.png.
template <class F>
void saveViewsWithSelection(const char* folderVariable, const QString& prefix,
                            const std::vector<EffectView>& views) {
    const QString folder = qEnvironmentVariable(folderVariable);
    const QImage picture = QImage(folder + "/starrgb.png").convertToFormat(QImage::Format_RGB888);
    const QImage selection = QImage(folder + "/starmask.png").convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), selection.size());
    const Rect bounds(0, 0, picture.width(), picture.height());
    auto input = std::make_shared<VTImageBuffer>(bounds, 1, 3);
    auto mask = std::make_shared<VTImageBuffer>(bounds, 1, 1);
    for (int y = 0; y < bounds.bottom; ++y) {
        std::memcpy(input->pixelAddress(0, y), picture.constScanLine(y), std::size_t(bounds.right) * 3);
        std::memcpy(mask->pixelAddress(0, y), selection.constScanLine(y), std::size_t(bounds.right));
    }
    for (const EffectView& view : views) {
        ParameterMap parameters = effectDefaults<F>();
        for (const auto& value : view.values)
            parameters.insert(value.first, value.second);
        const std::shared_ptr<VTImageBuffer> out =
            renderTiled<uchar>(256, umbrella(), input, true, parameters, mask, bounds);
        QImage image(bounds.right, bounds.bottom, QImage::Format_RGB888);
        for (int y = 0; y < bounds.bottom; ++y)
            std::memcpy(image.scanLine(y), out->pixelAddress(0, y), std::size_t(bounds.right) * 3);
        EXPECT_TRUE(image.save(folder + "/" + prefix + view.name + ".png"));
    }
}

} // namespace lustrane::test
