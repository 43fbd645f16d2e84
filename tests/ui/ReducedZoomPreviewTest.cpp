#include "PreviewTestSupport.h"

#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "ui/preview/TileRenderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace lustrane;
using namespace lustrane::test;

// The preview at a reduced zoom must look like the render it stands for, scaled down: a user
// judges the setting by it. Compared over local averages, so that detail finer than a preview
// pixel may differ, but blotches, rims and shifted shapes may not.
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// One picture of 8-bit RGB samples, rows back to back.
struct Picture {
    int width = 0, height = 0;
    std::vector<double> samples;
    double at(int x, int y, int c) const { return samples[(std::size_t(y) * width + x) * 3 + c]; }
};

Picture pictureOf(const Image<uchar>& image) {
    Picture p{image.width(), image.height(), {}};
    const int channels = image.format.totalChannels;
    for (std::int32_t y = image.bounds().top; y < image.bounds().bottom; ++y) {
        const uchar* row = image.rowPtr(y);
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                p.samples.push_back(row[x * channels + c]);
    }
    return p;
}

// The whole render averaged over boxes of factor × factor pixels.
Picture boxDown(const VTImageBuffer& whole, int factor) {
    Picture p{whole.bounds.width() / factor, whole.bounds.height() / factor, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int j = 0; j < factor; ++j)
                    for (int i = 0; i < factor; ++i)
                        sum += whole.pixelAddress(x * factor + i, y * factor + j)[c];
                p.samples.push_back(sum / (factor * factor));
            }
    return p;
}

// The differences of 3 × 3 local averages over the overlap.
struct Difference {
    double largest = 0, mean = 0, share = 0; // share: of the samples off by more than 32 levels
};

Difference localDifference(const Picture& a, const Picture& b) {
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    Difference d;
    int count = 0;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double sa = 0, sb = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        sa += a.at(x + i, y + j, c);
                        sb += b.at(x + i, y + j, c);
                    }
                const double diff = std::fabs(sa - sb) / 9;
                d.largest = std::max(d.largest, diff);
                d.mean += diff;
                d.share += diff > 32 ? 1 : 0;
                ++count;
            }
    d.mean /= std::max(1, count);
    d.share /= std::max(1, count);
    return d;
}

// On a failure both pictures go beside the test's output, to be looked at.
void savePicture(const Picture& p, const QString& path) {
    QImage image(p.width, p.height, QImage::Format_RGB888);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            image.setPixel(
                x, y, qRgb(int(p.at(x, y, 0) + 0.5), int(p.at(x, y, 1) + 0.5), int(p.at(x, y, 2) + 0.5)));
    image.save(path);
}

std::shared_ptr<VTImageBuffer> finalRenderOf(StandaloneHostAdapter& adapter, GeneralFilter& general) {
    const auto input = adapter.currentImageBuffer();
    const Rect bounds = input->bounds;
    auto output = std::make_shared<VTImageBuffer>(bounds, 1, input->channels);
    // The host keeps what the render does not write (outside the selection's rectangle).
    output->copyRectFrom(bounds, *input);
    const IHostAdapter::BufferPtr mask = adapter.maskImage();
    const RenderRequest request(nullptr, nullptr, general.filter(), 1.0, true, general.currentParameters(),
                                false, false, PixelFormat::rgb(input->channels == 4), bounds,
                                adapter.currentMaskRect(), bounds, 0, 0, input, output, mask, mask);
    if (finalRender(request) != kResultDone)
        return nullptr;
    return output;
}

// The full-resolution pass of the preview over the whole picture at a zoom.
std::shared_ptr<Image<uchar>> previewAt(IHostAdapter* adapter, GeneralFilter* general, double zoom) {
    TileRenderer renderer(adapter, general);
    QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
    QStringList errors;
    QObject::connect(&renderer, &TileRenderer::renderingError,
                     [&](const PreviewErrorException& e) { errors << e.message(); });
    QPoint offset;
    const QRectF scene(0, 0, kWidth, kHeight);
    renderer.SetView(offset, scene, scene, QRectF(0, 0, kWidth * zoom, kHeight * zoom), zoom);
    renderer.Step1();
    if (!waitFor([&] { return completed.count() == 1 || !errors.isEmpty(); }) || !errors.isEmpty())
        return nullptr;
    return renderer.fullResTile().outputImage();
}

QString smallSample(const QTemporaryDir& dir) {
    const QString path = dir.path() + QStringLiteral("/small.jpg");
    QImage(sampleFile("landscape.jpg"))
        .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(path, "JPG", 95);
    return path;
}

// The share of local averages that may differ by more than 32 levels. Detail finer than a
// preview pixel stays within about 1.5 %; blotches with rims (as Corona's flames had, 4 to 10 %)
// do not.
constexpr double kTolerance = 0.025;

// Every effect by its display name (as -s: takes it).
const char* const kEffects[] = {"Animal Fur", "Backlight", "Bevel", "Brick Wall", "Brushed Metal", "Chrome",
                                "Clouds", "Corona", "Diamond Plate", "Drip", "Electrify", "Extrude",
                                "Fire", "Glass", "Glow", "Icicles", "Lightning", "Marble", "Motion Trail",
                                "Reptile Skin", "Ripples", "Rust", "Shadow", "Smoke", "Snow", "Squint",
                                "Star", "Stone Wall", "Swirl", "Texture Noise", "Water Drops", "Weave", "Wood"};

} // namespace

class ReducedZoomPreview : public ::testing::TestWithParam<const char*> {};

TEST_P(ReducedZoomPreview, LooksLikeTheRenderScaledDown) {
    ensureUiApplication();
    QTemporaryDir dir;
    // A soft ellipse over the middle: the effects that draw around a shape draw around it.
    EllipseSelectionAdapter adapter(Rect(kWidth / 4, kHeight / 4, kWidth * 3 / 4, kHeight * 3 / 4), 6.0);
    adapter.addFiles({smallSample(dir)});
    ASSERT_TRUE(adapter.setCurrentImage(adapter.imageIDs().first(), true));
    IGeneralFilter* service = createGeneralFilter(&adapter, 0);
    auto* general = dynamic_cast<GeneralFilter*>(service);
    ASSERT_NE(general, nullptr);
    ASSERT_TRUE(applySettingByName(*general, QString::fromLatin1(GetParam())));
    const auto whole = finalRenderOf(adapter, *general);
    ASSERT_TRUE(whole);
    for (const int factor : {2, 4}) {
        const auto preview = previewAt(&adapter, general, 1.0 / factor);
        ASSERT_TRUE(preview) << "at 1/" << factor;
        const Picture shown = pictureOf(*preview), expected = boxDown(*whole, factor);
        const Difference d = localDifference(shown, expected);
        EXPECT_LT(d.share, kTolerance)
            << GetParam() << " at 1/" << factor << ": largest " << d.largest << ", mean " << d.mean;
        if (d.share >= kTolerance || qEnvironmentVariableIsSet("LUSTRANE_ZOOM_LOOK")) {
            const QString stem =
                QStringLiteral("zoom-look-%1-%2").arg(QString::fromLatin1(GetParam())).arg(factor);
            savePicture(shown, stem + QStringLiteral("-preview.png"));
            savePicture(expected, stem + QStringLiteral("-render.png"));
        }
    }
    destroyGeneralFilter(service);
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, ReducedZoomPreview, ::testing::ValuesIn(kEffects),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });
