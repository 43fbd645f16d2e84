/*
 * Lets the user choose the current effect from a button that opens a fading popup of icons. The
 * effect registry supplies the codes of each group, and the popup turns them into two lists the
 * first time it is shown. A click sends the picked code to the button control, and hiding the
 * popup sends -1, which stands for no new choice. The control reports a value and an undo step
 * only when the code differs from the current one. Names come from the filter in the control
 * context, so the context must be set before the popup is first opened.
 */
#include "ui/controls/FilterSwitchControl.h"

#include "filter/EffectFilterFactory.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/values/FourCC.h"
#include "image/PixelFormat.h"
#include "render/IHostAdapter.h"
#include "ui/common/StyleHelpers.h"
#include "ui/controls/ControlResources.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace lustrane {

namespace {

// An effect that cannot work on a CMYK picture is offered but cannot be picked there.
bool unavailableHere(int code, IHostAdapter* host) {
    const EffectIdentity* identity = registeredEffect(code);
    // An unregistered code is not ruled out here, and neither is any effect while there is no
    // host. Only a registered effect without the cmyk flag is refused, and only on a CMYK picture.
    if (!identity || identity->cmyk)
        return false;
    return host && host->pixelFormat(nullptr).mode == PixelFormat::kModeCMYK;
}

// The popup's group titles use this without an extra rule and the button's name adds one of the
// colour rules below, so both share one font size.
QString nameStyle(const QString& extra = QString()) {
    return fontSizeStyleSheet(QStringLiteral("*"), 18, extra);
}

// The name is light grey, white while hovered: the button carries its own dark gradient so
// that it reads on whatever the window's palette is.
const QString kPassiveName = QStringLiteral("color: #dddddd; background: transparent;");
const QString kHoveredName = QStringLiteral("color: #ffffff; background: transparent;");

// The rules select by object name so that the border and gradient stay on the button and do not
// spread to the labels inside it. Both %1 marks take the same alpha: 255 gives rgba(98, 98, 98,
// 255) and rgba(67, 67, 67, 255).
QString buttonStyle(int alpha) {
    return QStringLiteral("#filterSwitchButton { padding: 0; margin: 0; border: 1px solid black; "
                          "border-radius: 4px; background-color: qlineargradient(x1: 0, y1: 0, x2: 0, "
                          "y2: 1, stop: 0 rgba(98, 98, 98, %1), stop: 1 rgba(67, 67, 67, %1)); }"
                          "#filterSwitchIcon, #filterSwitchHandle { background: transparent; }")
        .arg(alpha);
}

} // namespace

namespace {

// Keeps the registry's order, which becomes the order of the icons in the popup.
std::vector<int> codesOf(EffectGroup group) {
    std::vector<int> codes;
    for (const EffectIdentity& identity : registeredEffects(group))
        codes.push_back(identity.code);
    return codes;
}

} // namespace

std::vector<int> shapeEffectCodes() {
    return codesOf(EffectGroup::Shape);
}

std::vector<int> textureEffectCodes() {
    return codesOf(EffectGroup::Texture);
}

QString effectIconPath(int code) {
    const EffectIdentity* identity = registeredEffect(code);
    if (!identity || !identity->iconName)
        return QString();
    return QStringLiteral(":/icons/filter_icons/%1.png").arg(QLatin1String(identity->iconName));
}

// Both outputs are overwritten on each call: the name is empty without a filter, and the icon is
// null for a code without a picture. The resources are registered here too, because this can be
// called before any control exists.
void effectNameAndIcon(const GeneralFilter* general, int code, QString& name, QPixmap& icon) {
    ensureControlResources();
    name = general && general->filter() ? general->filter()->effectDisplayName(code) : QString();
    const QString path = effectIconPath(code);
    icon = path.isEmpty() ? QPixmap() : QPixmap(path);
}

// --- FilterSwitchPopup ---

FilterSwitchPopup::FilterSwitchPopup(QWidget* parent) : QDialog(parent, Qt::Popup) {
    ensureControlResources();
    // Every icon has the size of the first one.
    const std::vector<EffectIdentity> effects = registeredEffects();
    if (!effects.empty())
        m_iconSize = QPixmap(effectIconPath(effects.front().code)).size();
    // Covers an empty registry, where the size is still QSize's invalid default, and a first
    // picture that does not load, which gives 0 × 0.
    if (m_iconSize.isEmpty())
        m_iconSize = QSize(50, 50);
    // Here "this" is the animation's target, not its Qt parent, so the shared pointer alone owns
    // the animation.
    m_fade = std::make_shared<QPropertyAnimation>(this, "windowOpacity");
    connect(m_fade.get(), &QPropertyAnimation::finished, this,
            &FilterSwitchPopup::OnShowHideAnimationFinished);
    // The clock has to run before the first hide because msSinceHidden() reads it. As a result,
    // presses in the first 300 ms after construction are ignored as well.
    m_hiddenAt.start();
}

void FilterSwitchPopup::restartHiddenClock() {
    m_hiddenAt.restart();
    m_hiddenAge = 0;
}

void FilterSwitchPopup::addGroup(const QString& title, const std::vector<int>& codes, int widestName,
                                 int tallestName) {
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    auto* label = new QLabel(title);
    label->setStyleSheet(nameStyle());
    box->addWidget(label, 0, Qt::AlignHCenter);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("filterSwitchIconList"));
    // Cells are square and must hold the widest name as well as an icon with its name below. With
    // 50 × 50 icons and names up to 90 × 16, the largest of 50, 90 and 66 is 90, so a cell is 110.
    const int cell = std::max({m_iconSize.width(), widestName, m_iconSize.height() + tallestName}) + 20;
    list->setGridSize(QSize(cell, cell));
    // Four icons a row and as many rows as the group needs: the list never scrolls, so a
    // row that does not fit would hide its effects.
    constexpr int kColumns = 4;
    // Rounds up: 10 codes give 13 / 4 = 3 rows. An empty group still gets one row.
    const int rows = std::max(1, int(codes.size() + kColumns - 1) / kColumns);
    // The fractions leave slack for the list's frame, without which the fourth column could wrap.
    // Three rows of 110-pixel cells make 462 × 341.
    list->setMinimumSize(int((kColumns + 0.2) * cell), int((rows + 0.1) * cell));
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Fixed);
    // Icon mode lets items be dragged about by default; Static keeps each effect in its place.
    list->setMovement(QListView::Static);
    list->setIconSize(m_iconSize);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    connect(list, &QListWidget::itemClicked, this, &FilterSwitchPopup::OnItemClicked);
    for (int code : codes) {
        QString name;
        QPixmap icon;
        effectNameAndIcon(m_context.general, code, name, icon);
        auto* item = new QListWidgetItem(QIcon(icon), name, list);
        // The code is stored on the item because OnItemClicked receives only the item, and its row
        // says nothing about the code.
        item->setData(Qt::UserRole, code);
        if (unavailableHere(code, m_context.host)) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setToolTip(tr("This filter is unavailable in CMYK mode."));
        }
    }
    box->addWidget(list);
    layout()->addWidget(column);
    m_lists.push_back(list);
}

void FilterSwitchPopup::showAt(const QPoint& topLeft, const QPoint& bottomRight) {
    if (!m_built) {
        // addGroup puts its column into layout(), so the layout must exist before the first group
        // is added.
        setLayout(new QHBoxLayout);
        const QFontMetrics metrics(font());
        int widest = 0, tallest = 0;
        const std::vector<int> shapes = shapeEffectCodes(), textures = textureEffectCodes();
        // Both groups are measured before either is built, so that their cells come out the same
        // size.
        for (const auto* group : {&shapes, &textures}) {
            for (int code : *group) {
                QString name;
                QPixmap icon;
                effectNameAndIcon(m_context.general, code, name, icon);
                const QRect r = metrics.boundingRect(name);
                widest = std::max(widest, r.width());
                tallest = std::max(tallest, r.height());
            }
        }
        addGroup(tr("Shape"), shapes, widest, tallest);
        addGroup(tr("Texture"), textures, widest, tallest);
        m_built = true;
    }
    for (QListWidget* list : m_lists)
        list->clearSelection();
    // The popup is shown fully transparent first: show() lays it out, so the width and height read
    // below are the real ones, and the move into place cannot be seen.
    setWindowOpacity(0.0);
    show();
    QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, a very large area stands in, so that ordinary positions are not
    // flipped.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    int x = topLeft.x(), y = bottomRight.y();
    const int w = width(), h = height();
    // If the popup would pass the right border, its right edge is lined up with the button's. With
    // a border at 1919, a button from 1700 to 1899 and a width of 500, 2200 is too far, so x
    // becomes 1399. If that would not lie right of the left border, x stays as it was.
    if (x + w >= area.right()) {
        const int c = bottomRight.x() - w;
        if (c > area.left())
            x = c;
    }
    // The same test downwards: a popup that does not fit below the button goes above it, provided
    // there is room.
    if (y + h >= area.bottom()) {
        const int c = topLeft.y() - h;
        if (c > area.top())
            y = c;
    }
    move(x, y);
    // Stopping a running fade does not emit finished, so a fade-out cut short here cannot hide the
    // popup that is being shown.
    m_fade->stop();
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(150);
    m_fade->start();
}

void FilterSwitchPopup::OnItemClicked(QListWidgetItem* item) {
    if (!item)
        return;
    const int code = item->data(Qt::UserRole).toInt();
    // Tested again because the item flags were set when the lists were built, and the picture's
    // mode may have changed since.
    if (unavailableHere(code, m_context.host))
        return;
    // The choice is reported at once, before the fade. The hide that ends the fade then sends -1,
    // which leaves this choice in place.
    emit FilterModeChanged(code);
    m_fade->stop();
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(150);
    m_fade->start();
}

void FilterSwitchPopup::OnShowHideAnimationFinished() {
    // Both fades end here and the opacity tells them apart: it is 1 after a fade-in and 0 after a
    // fade-out.
    if (windowOpacity() < 0.05)
        hide();
}

void FilterSwitchPopup::showEvent(QShowEvent* event) {
    if (!m_filterInstalled) {
        // With no active window the flag stays false, and the next show tries again.
        if (QWidget* window = QApplication::activeWindow()) {
            window->installEventFilter(this);
            m_filterInstalled = true;
        }
    }
    m_visible = true;
    QDialog::showEvent(event);
}

void FilterSwitchPopup::hideEvent(QHideEvent* event) {
    emit FilterModeChanged(-1);
    m_visible = false;
    restartHiddenClock();
    QDialog::hideEvent(event);
}

void FilterSwitchPopup::closeEvent(QCloseEvent* event) {
    m_visible = false;
    restartHiddenClock();
    QDialog::closeEvent(event);
}

bool FilterSwitchPopup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::DragMove:
    case QEvent::NonClientAreaMouseButtonPress:
        // The popup sits at a fixed screen position and would not follow the window, so it is
        // hidden when the window moves or changes size.
        if (m_visible)
            hide();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// --- FilterSwitchControl ---

FilterSwitchControl::FilterSwitchControl(int key, const QString&, const QString& toolTip)
    : m_key(key), m_currentEffect(codes::Umbrella) {
    ensureControlResources();
    setObjectName(QStringLiteral("filterSwitchControl"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_button = new QWidget;
    m_button->setObjectName(QStringLiteral("filterSwitchButton"));
    m_button->setContentsMargins(0, 0, 0, 0);
    m_button->setToolTip(toolTip);
    auto* row = new QHBoxLayout(m_button);
    row->setContentsMargins(5, 5, 5, 5);
    m_iconLabel = new QLabel;
    m_iconLabel->setObjectName(QStringLiteral("filterSwitchIcon"));
    m_iconLabel->setFixedSize(50, 50);
    m_nameLabel = new ElidingLabel;
    m_nameLabel->setObjectName(QStringLiteral("filterSwitchName"));
    m_nameLabel->setStyleSheet(nameStyle(kPassiveName));
    m_handleLabel = new QLabel;
    m_handleLabel->setObjectName(QStringLiteral("filterSwitchHandle"));
    m_handleLabel->setFixedSize(17, 9);
    m_handleLabel->setPixmap(QPixmap(QStringLiteral(":/icons/DropDown-Handle-Passive")));
    row->addWidget(m_iconLabel, 0, Qt::AlignLeft);
    row->addStretch(1);
    row->addWidget(m_nameLabel, 2);
    row->addStretch(1);
    row->addWidget(m_handleLabel, 0, Qt::AlignRight | Qt::AlignBottom);
    outer->addWidget(m_button);
    setAlpha(m_alpha);
    m_popup = new FilterSwitchPopup(this);
    m_popup->hide();
    connect(m_popup, &FilterSwitchPopup::FilterModeChanged, this, &FilterSwitchControl::OnFilterModeChanged);
    // m_currentEffect starts as a different code on purpose: an equal one would take the early
    // return in SetValueWithKey and leave the button without its icon.
    SetValueWithKey(m_key, codes::BrickWall);
}

void FilterSwitchControl::setAlpha(int alpha) {
    m_alpha = alpha;
    m_button->setStyleSheet(buttonStyle(alpha));
}

// Only shows the value and emits nothing, so a value pushed from outside is not echoed back. An
// unreadable value is reported and leaves the current effect as it was.
void FilterSwitchControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    int code = 0;
    if (!readPushedInt(value, code)) {
        reportUnreadable(key, value);
        return;
    }
    if (code == m_currentEffect)
        return;
    m_currentEffect = code;
    showEffect(code);
}

void FilterSwitchControl::showEffect(int code) {
    QString name;
    QPixmap icon;
    effectNameAndIcon(m_context.general, code, name, icon);
    m_nameLabel->setText(name);
    m_iconLabel->setPixmap(icon);
}

void FilterSwitchControl::takeContext(const ControlContext& context) {
    ParameterControl::takeContext(context);
    m_popup->setContext(context);
    // The effect's name depends on the context's filter, so the button is refreshed even though
    // the code is unchanged.
    showEffect(m_currentEffect);
}

void FilterSwitchControl::OnChangeFilterModeClicked() {
    // A press outside an open popup closes it, and the same press can then reach the button.
    // Without the delay, clicking the button to close the popup would open it again: a hide 20 ms
    // ago blocks the press, one 301 ms ago does not.
    if (m_popup->isShown() || m_popup->msSinceHidden() <= 300)
        return;
    m_popup->showAt(m_button->mapToGlobal(QPoint(0, 0)),
                    m_button->mapToGlobal(QPoint(m_button->width() - 1, m_button->height() - 1)));
}

void FilterSwitchControl::mousePressEvent(QMouseEvent*) {
    OnChangeFilterModeClicked();
}

void FilterSwitchControl::OnFilterModeChanged(int code) {
    // -1 comes from the popup's hideEvent and is mapped to the current effect, so it ends in the
    // repaint below with no value or undo step sent.
    if (code == -1)
        code = m_currentEffect;
    if (code == m_currentEffect) {
        m_button->update();
        return;
    }
    // The control takes the new code before emitting, so a receiver that asks for currentEffect()
    // already gets it. The undo step follows the value it belongs to.
    SetValueWithKey(m_key, code);
    emit ValueChanged(m_key, QVariant(code));
    emit AddUndoStep();
}

void FilterSwitchControl::enterEvent(QEvent* event) {
    m_handleLabel->setPixmap(QPixmap(QStringLiteral(":/icons/DropDown-Handle-Hover")));
    m_nameLabel->setStyleSheet(nameStyle(kHoveredName));
    ParameterControl::enterEvent(event);
}

void FilterSwitchControl::leaveEvent(QEvent* event) {
    m_handleLabel->setPixmap(QPixmap(QStringLiteral(":/icons/DropDown-Handle-Passive")));
    m_nameLabel->setStyleSheet(nameStyle(kPassiveName));
    ParameterControl::leaveEvent(event);
}

} // namespace lustrane
