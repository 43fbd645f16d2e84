/*
 * Saves pictures in two stages. First a page of controls is filled with values and grabbed enabled
 * and disabled; then a handle control is attached to a fake filter window, given a mode and a
 * value, and painted by hand over the sample image at several zooms. Both stages use the same
 * host, whose adapter must have loaded the sample first. The pictures are not compared with
 * anything.
 */
#include "InPreviewTestSupport.h"

#include "filter/values/FourCC.h"
#include "ui/controls/BevelEditorControl.h"
#include "ui/controls/ColorGradientControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

// Pictures of the rotation, lighting, gradient and bevel controls (enabled and disabled) and
// of the Backlight handle over the sample image at three zooms, for a person to look at:
// written only when LUSTRANE_CONTROL_GRABS names a folder.
TEST(ControlGalleryTest, WritesThePicturesOfTheShapedControlsWhenAskedTo) {
    const QString folder = qEnvironmentVariable("LUSTRANE_CONTROL_GRABS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set LUSTRANE_CONTROL_GRABS to a folder to write the pictures";
    QDir().mkpath(folder);
    test::ControlsHost host(0, 0);
    const QString sample = QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/landscape.jpg");
    host.adapter->addFiles({sample});
    // Stops here if the sample did not load, since first() on the next line needs a list that is
    // not empty.
    ASSERT_FALSE(host.adapter->imageIDs().isEmpty());
    host.adapter->setCurrentImage(host.adapter->imageIDs().first(), true);

    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    test::NamedControls controls;
    controls.emplace_back("rotation", new RotationControl(1, "Direction", "tip", false));
    controls.emplace_back("inclination", new RotationControl(2, "Inclination", "tip", true));
    controls.emplace_back("lighting", new LightingControl(3, true, 0.0));
    controls.emplace_back("gradient", new ColorGradientControl(4));
    controls.emplace_back("bevel", new BevelEditorControl(5));
    // Matched to the controls by position, so both lists must keep the same order and length.
    const QVariant values[] = {
        135, 30, QStringLiteral("135 45 80 50 RGB: 255 240 200 "),
        QStringLiteral(
            "ColorStops: 3 0 32768 0 20 40 200 0 0 30000 32768 0 250 200 40 0 0 65536 32768 0 200 30 "
            "20 0 0 |OpacityStops: 2 0 32768 65536 50000 32768 20000 |0.2"),
        QStringLiteral("CustomCurve: 4 0 1 0 0.3 0.8 1 0.7 0.3 0 1 0 0 1650676785 1650611504")};
    test::addShowingValues(layout, controls, values);
    page.resize(340, page.sizeHint().height());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTest::qWait(50);
    for (bool enabled : {true, false}) {
        page.setEnabled(enabled);
        QApplication::processEvents();
        test::savePictures(folder, controls, enabled);
    }

    // The handle over the image: the picture at the zoom, then the items drawn over it with
    // the view's scale, around the image centre.
    test::FakeFilterWindow window(host.adapter.get(), host.general);
    auto* handle = new ExtrudeInPreviewControl(&window, fourCC("BLip"), fourCC("lubL"));
    // Declared after the window and therefore destroyed before it. The page takes the handle with
    // it as its child, while the window the handle was given still exists.
    QWidget handlePage;
    handle->setParent(&handlePage);
    window.preview->addItem(handle);
    // Announces the same mode the handle was constructed with, before its value is set.
    emit window.FilterModeChanged(fourCC("lubL"));
    handle->SetValueWithKey(fourCC("BLip"), QStringLiteral("30|8 1179869540"));
    handlePage.resize(300, 160);
    handlePage.grab().save(folder + QStringLiteral("/backlight-page.png"));
    const QImage image(sample);
    for (double zoom : {0.25, 1.0, 4.0}) {
        window.setZoom(zoom);
        const QPointF handlePoint = handle->grabPoint()->point();
        // At zoom 4 the 480 x 320 picture covers only 120 x 80 image pixels, so it is centred on
        // the handle itself, which might otherwise fall outside.
        const QPointF centre = zoom >= 4 ? handlePoint : QPointF(600, 400);
        QImage shot(480, 320, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::darkGray);
        QPainter painter(&shot);
        painter.translate(shot.width() / 2.0, shot.height() / 2.0);
        painter.scale(zoom, zoom);
        // Together the three transforms put the chosen centre at the middle of the picture, (240,
        // 160). At zoom 0.25 with centre (600, 400), the image's top left corner lands at 240 -
        // 150 = 90 and 160 - 100 = 60.
        painter.translate(-centre);
        painter.drawImage(QPointF(0, 0), image);
        handle->paint(&painter, nullptr, nullptr);
        // Painted after the handle, so the grab point lies on top.
        handle->grabPoint()->paint(&painter, nullptr, nullptr);
        // Painting must be finished before the image is saved.
        painter.end();
        // The zoom goes into the name as a whole percentage: 25, 100 and 400.
        shot.save(QStringLiteral("%1/backlight-handle-%2.png").arg(folder).arg(int(zoom * 100)));
    }
}

} // namespace
} // namespace lustrane
