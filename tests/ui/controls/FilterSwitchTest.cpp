/*
 * Drives the control that shows the current effect and the popup that offers the others, from the
 * pushed value to the reported choice. A Switcher puts the control in a shown window over a host;
 * the tests push codes with SetValueWithKey or press the control and click items in the popup's
 * lists. Items are found by the effect code in their user data, and a ProtocolLog shows what was
 * emitted. The popup refuses to open shortly after a hide, so ageHide is used to move that time
 * on.
 */
#include "ControlsTestSupport.h"

#include "filter/EffectFilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/values/FourCC.h"
#include "ui/controls/FilterSwitchControl.h"

#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace lustrane {
namespace {

using test::ControlsHost;
using test::ProtocolLog;

constexpr int kFiMO = keys::FilterMode;

// The codes come back in row order, so comparing them with an expected vector checks the order of
// the list as well as its contents.
std::vector<int> codesOf(QListWidget* list) {
    std::vector<int> codes;
    for (int i = 0; i < list->count(); ++i)
        codes.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return codes;
}

// Returns the first match over all lists, or null when no list holds the code.
QListWidgetItem* itemOf(FilterSwitchPopup* popup, int code) {
    for (QListWidget* list : popup->lists())
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == code)
                return list->item(i);
    return nullptr;
}

// The click goes to the viewport because that is where an item view receives its mouse events, and
// visualItemRect is in viewport coordinates. The item must therefore be visible there without
// scrolling.
void clickItem(QListWidgetItem* item) {
    QListWidget* list = item->listWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// The window owns the control and is declared after the host, so it is destroyed first and the
// control never outlives the adapter it was attached to.
struct Switcher {
    explicit Switcher(std::unique_ptr<StandaloneHostAdapter> adapter = nullptr)
        : host(300, 400, std::move(adapter)) {
        window.resize(300, 100);
        control = new FilterSwitchControl(kFiMO, "Effect", "Choose the effect you would like to use");
        control->attach(host.context());
        control->setParent(&window);
        control->resize(280, 70);
        window.show();
        QApplication::setActiveWindow(&window);
        exposed = QTest::qWaitForWindowExposed(&window);
        // A new popup counts as just hidden; these tests press at once.
        control->popup()->ageHide(1000);
    }
    void press() {
        test::sendMouse(control, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    }
    ControlsHost host;
    QWidget window;
    FilterSwitchControl* control;
    bool exposed = false;
};

// This is the WCAG relative luminance: each sRGB channel is made linear and then weighted, which
// gives 0 for black and 1 for white.
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast between the commonest colour of the name's area (its background) and the
// pixel that differs most from it (its text), as the usual luminance ratio.
double nameContrast(FilterSwitchControl* control) {
    // Pending events are handled first, so that the picture shows the colours after the latest
    // hover or popup change.
    QCoreApplication::processEvents();
    const QImage picture = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The label's area is mapped into the control and cut to the picture, so that pixel() is never
    // asked for a point outside it.
    const QRect area = QRect(control->nameLabel()->mapTo(control, QPoint(0, 0)), control->nameLabel()->size())
                           .intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y) & 0xffffff];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // The lighter of the two colours goes on top, so the ratio is at least 1 for light text on
    // dark as well as dark on light. Black against white gives 1.05 / 0.05 = 21.
    const double b = luminance(background);
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double t = luminance(it.key());
        best = std::max(best, (std::max(b, t) + 0.05) / (std::min(b, t) + 0.05));
    }
    return best;
}

TEST(FilterSwitchTest, TheNameStaysReadableWhenHoveredAndAfterThePopup) {
    Switcher s;
    s.control->SetValueWithKey(kFiMO, fourCC("lubW"));
    ASSERT_FALSE(s.control->nameLabel()->text().isEmpty());
    // 4.5 is the WCAG minimum contrast for text of normal size.
    const auto readable = [&](const char* when) { EXPECT_GE(nameContrast(s.control), 4.5) << when; };
    readable("at first");
    // No leave event follows until the end, so the control still counts as hovered while the popup
    // opens and hides.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(s.control, &enter);
    readable("hovered");
    s.press();
    ASSERT_TRUE(s.control->popup()->isShown());
    s.control->popup()->hide();
    readable("after the popup, still hovered");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(s.control, &leave);
    readable("after the pointer left");
}

// The left pane is as narrow as its contents allow; a long name ("Reptile Skin") must not lose
// letters silently there.
TEST(FilterSwitchTest, EveryEffectNameFitsOrEndsInAnEllipsis) {
    Switcher s;
    std::vector<int> all = shapeEffectCodes();
    const std::vector<int> textures = textureEffectCodes();
    all.insert(all.end(), textures.begin(), textures.end());
    for (const int width : {193, 150}) {
        s.control->resize(width, 70);
        for (const int code : all) {
            s.control->SetValueWithKey(kFiMO, code);
            // The layout is applied at once; otherwise the label could still have the width from
            // before the resize, and the measured room would be stale.
            s.control->layout()->activate();
            const ElidingLabel* label = s.control->nameLabel();
            const QString name = label->text();
            const QString shown = label->shownText();
            const int room = label->contentsRect().width();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), room) << name.toStdString() << " at " << width;
            if (width == 193 && code == codes::BrickWall) {
                EXPECT_EQ(name, shown) << "a name with room is shown whole";
            }
            if (shown != name) {
                // Without its last character, the ellipsis, the shown text must be the start of
                // the name. For \"Reptile Skin\", \"Reptile S…\" would pass, while a cut without
                // the ellipsis would fail.
                EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1)))
                    << shown.toStdString() << " for " << name.toStdString() << " at " << width;
            }
        }
    }
}

TEST(FilterSwitchTest, ShowsTheEffectItIsGivenSilently) {
    Switcher s;
    EXPECT_EQ(codes::BrickWall, s.control->currentEffect()) << "Brick Wall before the window says more";
    EXPECT_EQ(QStringLiteral("Brick Wall"), s.control->nameLabel()->text());
    ProtocolLog log(s.control);
    s.control->SetValueWithKey(kFiMO, fourCC("lusQ"));
    EXPECT_EQ(QStringLiteral("Squint"), s.control->nameLabel()->text());
    EXPECT_EQ(QSize(50, 50), s.control->iconLabel()->pixmap(Qt::ReturnByValue).size());
    // None of these three pushes may change the effect: the first repeats it, the second carries a
    // foreign key and is ignored, and the third is text where a code is expected. Only the third
    // is reported as unreadable, hence the count of 1.
    s.control->SetValueWithKey(kFiMO, fourCC("lusQ"));
    s.control->SetValueWithKey(kFiMO + 1, fourCC("luwO"));
    s.control->SetValueWithKey(kFiMO, QStringLiteral("Wood"));
    EXPECT_EQ(fourCC("lusQ"), s.control->currentEffect());
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(1, log.unreadable.size());
    // A code that is readable but has no name to show replaces the old effect's name, so the label
    // doesn't go on claiming Squint.
    s.control->SetValueWithKey(kFiMO, codes::Umbrella);
    EXPECT_EQ(QStringLiteral("Unknown"), s.control->nameLabel()->text());
}

TEST(FilterSwitchTest, ThePopupListsTheShapeAndTextureEffectsWithTheirIcons) {
    Switcher s;
    s.press();
    FilterSwitchPopup* popup = s.control->popup();
    ASSERT_TRUE(popup->isShown());
    ASSERT_EQ(2u, popup->lists().size());
    EXPECT_EQ(shapeEffectCodes(), codesOf(popup->lists()[0]));
    EXPECT_EQ(textureEffectCodes(), codesOf(popup->lists()[1]));
    EXPECT_EQ(16u, shapeEffectCodes().size());
    EXPECT_EQ(QStringLiteral("Snow"), itemOf(popup, fourCC("lusD"))->text());
    for (int code : shapeEffectCodes())
        EXPECT_TRUE(itemOf(popup, code)->flags() & Qt::ItemIsEnabled);
    // Every effect of the registry, Squint too, once, with its 50 × 50 picture, in sight.
    const std::vector<EffectIdentity> effects = registeredEffects();
    EXPECT_EQ(33u, effects.size());
    // The lists together hold as many items as the registry, and the loop below finds each
    // registered code in them, so no item is left over for a duplicate.
    size_t listed = 0;
    for (QListWidget* list : popup->lists())
        listed += size_t(list->count());
    EXPECT_EQ(effects.size(), listed);
    for (const EffectIdentity& effect : effects) {
        QListWidgetItem* item = itemOf(popup, effect.code);
        ASSERT_TRUE(item) << effect.displayName;
        // The picture is loaded from its path here because a missing file would give an empty
        // pixmap of size 0 × 0.
        EXPECT_EQ(QSize(50, 50), QPixmap(effectIconPath(effect.code)).size()) << effectIconPath(effect.code);
        EXPECT_FALSE(item->icon().isNull()) << effect.displayName;
        QListWidget* list = item->listWidget();
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(item))) << effect.displayName;
    }
    EXPECT_TRUE(itemOf(popup, fourCC("lusQ")));
    popup->hide();
}

TEST(FilterSwitchTest, ClickingAnotherEffectReportsItOnceAndTheSameOneNothing) {
    Switcher s;
    ProtocolLog log(s.control);
    s.press();
    FilterSwitchPopup* popup = s.control->popup();
    ASSERT_TRUE(popup->isShown());
    clickItem(itemOf(popup, fourCC("lubW")));
    EXPECT_TRUE(log.events.isEmpty()) << "the effect already shown";
    popup->hide();
    EXPECT_TRUE(log.events.isEmpty());

    // The popup was hidden a moment ago, so without this the next press would be refused.
    popup->ageHide(1000);
    s.press();
    ASSERT_TRUE(popup->isShown());
    clickItem(itemOf(popup, fourCC("luwO")));
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(kFiMO, log.lastKey);
    EXPECT_EQ(QVariant(fourCC("luwO")), log.last);
    EXPECT_EQ(QStringLiteral("Wood"), s.control->nameLabel()->text());
    EXPECT_TRUE(popup->isShown()) << "it fades out first";
    // The choice is reported at the click, before the fade ends. The log is read again once the
    // popup is gone, to show that hiding adds no second report.
    ASSERT_TRUE(test::waitFor([&] { return !popup->isShown(); }, 5000));
    EXPECT_EQ(QStringLiteral("VU"), log.sequence()) << "the hide only repaints";
}

TEST(FilterSwitchTest, APressRightAfterAHideDoesNotReopen) {
    Switcher s;
    FilterSwitchPopup* popup = s.control->popup();
    s.press();
    ASSERT_TRUE(popup->isShown());
    s.press();
    EXPECT_TRUE(popup->isShown());
    popup->hide();
    s.press();
    EXPECT_FALSE(popup->isShown()) << "within 300 ms of the hide";
    // The ages add up: 299 ms is still within the 300 ms limit, and 2 more make 301, which lets
    // the press open the popup. The refused press in between must not restart the time.
    popup->ageHide(299);
    s.press();
    EXPECT_FALSE(popup->isShown());
    popup->ageHide(2);
    s.press();
    EXPECT_TRUE(popup->isShown());
    popup->hide();
}

class CmykHost : public StandaloneHostAdapter {
public:
    // The image itself is an RGB JPEG; only the format reported for its buffers is CMYK, with four
    // channels and no regard to the buffer asked about.
    PixelFormat pixelFormat(const BufferPtr&) override {
        return PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
    }
};

TEST(FilterSwitchTest, TextureNoiseIsUnavailableOnACmykImage) {
    Switcher s(std::make_unique<CmykHost>());
    ProtocolLog log(s.control);
    s.press();
    FilterSwitchPopup* popup = s.control->popup();
    QListWidgetItem* noise = itemOf(popup, fourCC("lutN"));
    ASSERT_TRUE(noise);
    EXPECT_FALSE(noise->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(QStringLiteral("This filter is unavailable in CMYK mode."), noise->toolTip());
    // The slot is called directly because an item view doesn't emit a click for a disabled item.
    // This checks that the popup itself also refuses the item and stays open.
    popup->OnItemClicked(noise);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(popup->isShown());
    EXPECT_TRUE(itemOf(popup, fourCC("luwO"))->flags() & Qt::ItemIsEnabled);
    popup->hide();
}

} // namespace
} // namespace lustrane
