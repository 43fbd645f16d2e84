#include "ControlsTestSupport.h"

#include "effects/frame/CompoundValueText.h"
#include "filter/values/VTColorText.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/LayerFillControl.h"
#include "ui/controls/widgets/VTRollUpControl.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

using test::ControlsHost;
using test::ProtocolLog;

constexpr int kLayerFillKey = 4711;
const QString kSolid = QString::number(LayerFillValue::kMode0);
const QString kTransparent = QString::number(LayerFillValue::kMode1);
const QString kOriginal = QString::number(LayerFillValue::kMode2);
const QString kGrey = QStringLiteral("RGB: 192 192 192 ");

// The three configurations the panels use: one swatch and two choices, two swatches, and
// three choices with the transparent one last.
std::unique_ptr<LayerFillControl> sideFaces() {
    return std::make_unique<LayerFillControl>(kLayerFillKey, "Color of Side Faces", "Solid Color",
                                              "Choose a solid color", "Color", "", "Color from Original",
                                              "Extends colors from the original image", "", "");
}
std::unique_ptr<LayerFillControl> ribbons() {
    return std::make_unique<LayerFillControl>(
        kLayerFillKey, "Ribbon Color", "Solid Colors",
        "Choose a solid color for the horizontal and vertical ribbons", "Horizontal Ribbon Color",
        "Vertical Ribbon Color", "Colors from Original", "Get ribbon colors from the original image", "", "");
}
std::unique_ptr<LayerFillControl> gaps() {
    return std::make_unique<LayerFillControl>(
        kLayerFillKey, "Gap Fill", "Fill with Solid Color", "Choose the solid fill color", "Fill Color", "",
        "Keep Original Image", "Leaves the original image under the effect", "Make Gaps Transparent",
        "Makes the selected pixels transparent before drawing the effect");
}

class AlphaHost : public StandaloneHostAdapter {
public:
    bool imageHasAlpha(int) override { return true; }
};

int rowOf(LayerFillControl& c, QWidget* w) {
    int row = -1, column = -1, rows = 0, columns = 0;
    const int index = c.grid()->indexOf(w);
    if (index < 0)
        return -1;
    c.grid()->getItemPosition(index, &row, &column, &rows, &columns);
    return column == 0 ? row : -1;
}

QString labelOf(ColorControl* swatch) {
    return swatch ? swatch->findChild<QLabel*>()->text() : QString();
}

TEST(LayerFillControlTest, EachConfigurationShowsItsChoicesAndSwatchesInOrder) {
    ControlsHost host;
    struct Case {
        const char* name;
        std::unique_ptr<LayerFillControl> control;
        int options;
        int colorRow, firstRow, secondRow, noneRow, transparentRow;
        const char* firstLabel;
        const char* secondLabel;
    } cases[] = {
        {"side faces", sideFaces(), 6, 0, 1, -1, 2, -1, "Color", ""},
        {"ribbons", ribbons(), 6, 0, 1, 2, 3, -1, "Horizontal Ribbon Color", "Vertical Ribbon Color"},
        {"gaps", gaps(), 7, 0, 1, -1, 2, 3, "Fill Color", ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerFillControl& f = *c.control;
        EXPECT_EQ(f.GetKeys(), QVector<int>{kLayerFillKey});
        EXPECT_EQ(f.options(), c.options);
        EXPECT_EQ(rowOf(f, f.colorRadio()), c.colorRow);
        EXPECT_EQ(rowOf(f, f.firstColorControl()), c.firstRow);
        EXPECT_EQ(rowOf(f, f.secondColorControl()), c.secondRow);
        EXPECT_EQ(rowOf(f, f.noneRadio()), c.noneRow);
        EXPECT_EQ(rowOf(f, f.transparentRadio()), c.transparentRow);
        EXPECT_EQ(f.secondColorControl() != nullptr, c.secondRow >= 0);
        EXPECT_EQ(f.transparentRadio() != nullptr, c.transparentRow >= 0);
        EXPECT_EQ(labelOf(f.firstColorControl()), c.firstLabel);
        EXPECT_EQ(labelOf(f.secondColorControl()), c.secondLabel);
        EXPECT_EQ(f.firstColorControl()->toolTip(), "Choose a solid color");
        EXPECT_EQ(f.grid()->contentsMargins(), QMargins(8, 8, 8, 8));
        // One exclusive group, nothing chosen before the first value.
        for (QRadioButton* r : {f.colorRadio(), f.noneRadio(), f.transparentRadio()}) {
            if (!r)
                continue;
            EXPECT_EQ(r->parentWidget(), f.colorRadio()->parentWidget());
            EXPECT_FALSE(r->isChecked());
        }
        EXPECT_TRUE(f.firstColorControl()->isEnabled());
    }
    std::unique_ptr<LayerFillControl> g = gaps();
    EXPECT_EQ(g->section()->title(), "Gap Fill");
    EXPECT_EQ(g->transparentRadio()->text(), "Make Gaps Transparent");
    EXPECT_EQ(g->transparentRadio()->toolTip(),
              "Makes the selected pixels transparent before drawing the effect");
    EXPECT_EQ(g->noneRadio()->toolTip(), "Leaves the original image under the effect");
}

// What a pushed value shows, with and without an alpha channel in the current image; a push
// never emits, not even when the transparent choice is shown as the original image.
TEST(LayerFillControlTest, PushedValuesShowWithoutEmitting) {
    const QString two = QStringLiteral("|RGB: 1 2 3 |RGB: 4 5 6 ");
    struct Case {
        const char* name;
        QVariant value;
        bool alpha;
        const char* checked; // "color", "none", "transparent"
        bool transparentEnabled;
        VTColor first;
    } cases[] = {
        {"transparent without alpha", kTransparent + two, false, "none", false, VTColor::fromRgb(1, 2, 3)},
        {"transparent with alpha", kTransparent + two, true, "transparent", true, VTColor::fromRgb(1, 2, 3)},
        {"original", kOriginal + two, true, "none", true, VTColor::fromRgb(1, 2, 3)},
        {"unknown mode", QStringLiteral("12345") + two, false, "color", false, VTColor::fromRgb(1, 2, 3)},
        {"mode no number", QStringLiteral("abc") + two, false, "color", false, VTColor::fromRgb(1, 2, 3)},
        {"empty", QString(), false, "color", false, VTColor()},
        {"no bar", kOriginal, false, "color", false, VTColor()},
        {"clamped", kSolid + "|HSB: 400 300 -5 ", false, "color", false,
         VTColor(VTColor::HSB, 359, 255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsHost host(300, 400, c.alpha ? std::make_unique<AlphaHost>() : nullptr);
        std::unique_ptr<LayerFillControl> f = gaps();
        f->attach(host.context());
        ProtocolLog log(f.get());
        f->SetValueWithKey(kLayerFillKey, c.value);
        EXPECT_EQ(log.sequence(), "");
        const QString checked = f->colorRadio()->isChecked()         ? "color"
                                : f->noneRadio()->isChecked()        ? "none"
                                : f->transparentRadio()->isChecked() ? "transparent"
                                                                     : "";
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(f->transparentRadio()->isEnabled(), c.transparentEnabled);
        EXPECT_EQ(f->firstColorControl()->isEnabled(), checked == "color");
        EXPECT_EQ(f->firstColorControl()->color(), c.first);
    }

    // Another key, an int or a number: ignored, the shown value stays.
    ControlsHost host;
    std::unique_ptr<LayerFillControl> f = ribbons();
    ProtocolLog log(f.get());
    f->SetValueWithKey(kLayerFillKey, kOriginal + two);
    for (const QVariant& ignored : {QVariant(LayerFillValue::kMode0), QVariant(1.5), QVariant(QString())}) {
        f->SetValueWithKey(ignored.userType() == QMetaType::QString ? kLayerFillKey + 1 : kLayerFillKey,
                           ignored);
        EXPECT_TRUE(f->noneRadio()->isChecked());
        EXPECT_EQ(f->secondColorControl()->color(), VTColor::fromRgb(4, 5, 6));
    }
    // The stored choice survives until the user acts, even when shown as another.
    f->SetValueWithKey(kLayerFillKey, QString());
    EXPECT_TRUE(f->colorRadio()->isChecked());
    EXPECT_FALSE(f->noneRadio()->isChecked());
    EXPECT_EQ(f->firstColorControl()->color(), VTColor());
    EXPECT_EQ(f->secondColorControl()->color(), VTColor());
    EXPECT_EQ(log.sequence(), "");

    // Swatch labels without the colour choice give no swatch, and a push has nothing to trip over.
    LayerFillControl bare(kLayerFillKey, "Bare", "", "", "Color", "Second", "", "", "", "");
    bare.SetValueWithKey(kLayerFillKey, kTransparent + two);
    EXPECT_EQ(bare.options(), 0);
    EXPECT_FALSE(bare.firstColorControl());
    EXPECT_FALSE(bare.secondColorControl());
    EXPECT_EQ(bare.value().firstColor, VTColor::fromRgb(1, 2, 3));
}

// Every click and every pick is one change and one undo step, with the whole three-field text.
TEST(LayerFillControlTest, EachClickOrPickIsOneChangeAndOneUndoStep) {
    ControlsHost host(300, 400, std::make_unique<AlphaHost>());
    std::unique_ptr<LayerFillControl> f = gaps();
    f->attach(host.context());
    f->show();
    ProtocolLog log(f.get());

    // Before any value a click commits the default colours.
    QTest::mouseClick(f->noneRadio(), Qt::LeftButton);
    EXPECT_EQ(log.sequence(), "VU");
    EXPECT_EQ(log.last.toString(), kOriginal + "|" + kGrey + "|" + kGrey);

    f->SetValueWithKey(kLayerFillKey, kSolid + "|RGB: 1 2 3 |RGB: 4 5 6 ");
    log.clear();
    QTest::mouseClick(f->noneRadio(), Qt::LeftButton);
    EXPECT_EQ(log.sequence(), "VU");
    EXPECT_EQ(log.lastKey, kLayerFillKey);
    EXPECT_EQ(log.last.toString(), kOriginal + "|RGB: 1 2 3 |RGB: 4 5 6 ");
    EXPECT_FALSE(f->firstColorControl()->isEnabled());

    log.clear();
    QTest::mouseClick(f->transparentRadio(), Qt::LeftButton);
    EXPECT_EQ(log.sequence(), "VU");
    EXPECT_TRUE(log.last.toString().startsWith(kTransparent + "|"));

    log.clear();
    QTest::mouseClick(f->colorRadio(), Qt::LeftButton);
    EXPECT_EQ(log.sequence(), "VU");
    EXPECT_TRUE(log.last.toString().startsWith(kSolid + "|"));
    EXPECT_TRUE(f->firstColorControl()->isEnabled());

    // Clicking the chosen radio again changes nothing.
    log.clear();
    QTest::mouseClick(f->colorRadio(), Qt::LeftButton);
    EXPECT_EQ(log.sequence(), "");

    // A pick in a swatch keeps the mode; the second swatch edits only the third field.
    std::unique_ptr<LayerFillControl> r = ribbons();
    r->SetValueWithKey(kLayerFillKey, kOriginal + "|RGB: 1 2 3 |RGB: 4 5 6 ");
    ProtocolLog picks(r.get());
    emit r->secondColorControl()->swatch()->ColorPicked(VTColor::fromRgb(7, 8, 9));
    EXPECT_EQ(picks.sequence(), "VU");
    EXPECT_EQ(picks.last.toString(), kOriginal + "|RGB: 1 2 3 |RGB: 7 8 9 ");
    emit r->firstColorControl()->swatch()->ColorPicked(VTColor(VTColor::Gray, 50, 0, 0, 0));
    EXPECT_EQ(picks.sequence(), "VUVU");
    EXPECT_EQ(picks.last.toString(), kOriginal + "|Gray: 50 |RGB: 7 8 9 ");
}

// The second-colour flag says whether the value carries a second colour; its reader's caller
// gives it and reading never changes it. The control's values always carry both colours, so
// colour 1 is the second swatch's; a value read without the flag has one colour, which
// colour 1 then names too, while the unused field stays grey and is not written.
TEST(LayerFillControlTest, TheSecondColourBelongsToTheValueOnlyWhereTheCallerSaysSo) {
    ControlsHost host;
    std::unique_ptr<LayerFillControl> r = ribbons();
    r->SetValueWithKey(kLayerFillKey, kSolid + "|RGB: 1 2 3 |RGB: 4 5 6 ");
    ProtocolLog log(r.get());
    r->noneRadio()->click();
    const QString text = log.last.toString();
    ASSERT_EQ(text.count('|'), 2);

    const LayerFillValue both = layerFillFromString(text, true);
    EXPECT_EQ(both.secondColor, VTColor::fromRgb(4, 5, 6));
    EXPECT_EQ(both.color(1), VTColor::fromRgb(4, 5, 6));
    EXPECT_EQ(both.color(0), VTColor::fromRgb(1, 2, 3));
    const LayerFillValue one = layerFillFromString(text, false);
    EXPECT_EQ(one.firstColor, VTColor::fromRgb(1, 2, 3));
    EXPECT_EQ(one.secondColor, VTColor());
    EXPECT_EQ(one.hasSecondColor, 0);
    EXPECT_EQ(one.color(1), VTColor::fromRgb(1, 2, 3)) << "a one-colour value's only colour";
    EXPECT_EQ(both.hasSecondColor, 1);
    EXPECT_EQ(r->value().hasSecondColor, 1) << "pushes never clear it";
    EXPECT_EQ(layerFillToString(one), kOriginal + "|RGB: 1 2 3 ");
    // The control reads as the effects do: the same text, the same value.
    EXPECT_EQ(r->value().fillMode, both.fillMode);
    EXPECT_EQ(r->value().firstColor, both.firstColor);
    EXPECT_EQ(r->value().secondColor, both.secondColor);
}

// Pictures of the three configurations, enabled and disabled, for a person to look at:
// written only when LUSTRANE_CONTROL_GRABS names a folder.
TEST(ControlGalleryTest, WritesThePicturesOfTheLayerFillControlsWhenAskedTo) {
    const QString folder = qEnvironmentVariable("LUSTRANE_CONTROL_GRABS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set LUSTRANE_CONTROL_GRABS to a folder to write the pictures";
    QDir().mkpath(folder);
    ControlsHost host;
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    test::NamedControls controls;
    controls.emplace_back("layerfill-sidefaces", sideFaces().release());
    controls.emplace_back("layerfill-ribbons", ribbons().release());
    controls.emplace_back("layerfill-gaps", gaps().release());
    const QVariant values[] = {kSolid + "|RGB: 0 200 200 |" + kGrey,
                               kOriginal + "|RGB: 249 253 137 |RGB: 133 221 152 ",
                               kTransparent + "|RGB: 0 0 0 |" + kGrey};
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
}

} // namespace
} // namespace lustrane
