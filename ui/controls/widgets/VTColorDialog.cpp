/*
 * Lets the user choose a colour in a modal dialog, by typing HSB, RGB, hexadecimal or CMYK numbers
 * or through two graphical pickers. The editor panel holds the current colour: an edit rebuilds
 * it, refreshes the other editors without setting off their slots, and announces it so that both
 * pickers follow. The pickers also inform each other, and the strip hands whole colours back to
 * the panel, which takes them silently. The panel remembers whether CMYK was the last source,
 * because the result is then built from the stored CMYK components and not from the RGB colour.
 */
#include "ui/controls/widgets/VTColorDialog.h"

#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/values/ColorConversion.h"
#include "render/IHostAdapter.h"
#include "ui/controls/widgets/ParameterControl.h"
#include "ui/controls/widgets/VTColorQt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

const char* const kComponentIdKey = "Color Picker Component Id";

// The host's own conversion when there is one, else the process-wide hook.
void hostConvert(IHostAdapter* host, int from, const std::uint16_t* in, int to, std::uint16_t* out) {
    if (host)
        host->convertColor(from, in, to, out);
    else
        convertColor(from, in, to, out);
}

int percentOf(double component, double scale) {
    // Rounds to the nearest percent: with scale 255, a component of 128 gives 50.196 and shows as
    // 50, and 255 shows as 100.
    return int(std::floor(component * 100.0 / scale + 0.5));
}
int componentOf(int percent) {
    // Truncates, so 50 percent is 127.5 and becomes 127. A percentage survives the trip through
    // componentOf and percentOf (127 shows as 50 again), but a component may not: 128 shows as 50
    // and comes back as 127.
    return int(std::trunc(double(float(percent) * 255.0f) / 100.0));
}

// Writes a value into a box without letting the box report it.
void setQuietly(QSpinBox* box, int value) {
    // The earlier blocking state is restored, not simply switched off, so a box that was already
    // blocked stays blocked. If the box did report, a refresh would run rgbEd, hsvEd or CMYKEdited
    // and rebuild the colour from rounded numbers.
    const bool was = box->blockSignals(true);
    box->setValue(value);
    box->blockSignals(was);
}

} // namespace

namespace {

// Wide enough for the widest "hh hh hh" in the field's own font and style: a fixed
// number of pixels cut the text with larger fonts.
int hexFieldWidth(QLineEdit* field) {
    const QFontMetrics metrics(field->font());
    // Digits may differ in width in a proportional font, so the widest of them stands for all six.
    int digit = 0;
    for (const QChar c : QStringLiteral("0123456789abcdefABCDEF"))
        digit = std::max(digit, metrics.horizontalAdvance(c));
    // QLineEdit keeps 2 pixels each side of its text, and one for the cursor.
    const QMargins margins = field->textMargins();
    // With digits 8 pixels wide, spaces 4 and no text margins, this is 48 + 8 + 5 = 61 pixels,
    // before the style adds its frame.
    const int text = 6 * digit + 2 * metrics.horizontalAdvance(QLatin1Char(' ')) + 2 * 2 + 1 +
                     margins.left() + margins.right();
    // The style computes the outer size from this option, so it is filled in to describe a sunken,
    // framed line edit; otherwise the frame would not be counted properly.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return field->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, metrics.height()), field)
        .width();
}

} // namespace

// --- HexStringValidator ---

QValidator::State HexStringValidator::validate(QString& input, int& pos) const {
    // Handled first because the pattern requires a digit and would not accept an empty text.
    if (input.isEmpty())
        return Acceptable;
    QRegExpValidator digits(QRegExp(QStringLiteral("[0-9A-Fa-f]")));
    return digits.validate(input, pos);
}

// --- VTColorShowLabel ---

VTColorShowLabel::VTColorShowLabel(const VTColor& initial, QWidget* parent)
    : QFrame(parent), color(initial), originalColor(initial) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedSize(60, 60);
    setAcceptDrops(true);
}

void VTColorShowLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect r = contentsRect();
    // mouseReleaseEvent splits the label with the same arithmetic, so the two must change together
    // or a click would miss the painted half. A content height of 58 gives two bands of 29.
    const int a = r.height() / 2;
    painter.fillRect(QRect(r.left(), r.top(), r.width(), a), toQColor(color));
    painter.fillRect(QRect(r.left(), r.top() + a, r.width(), a), toQColor(originalColor));
}

void VTColorShowLabel::mousePressEvent(QMouseEvent* event) {
    m_mousePressed = true;
    m_pressPos = event->pos();
}

void VTColorShowLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mousePressed)
        return;
    // Small movements during a click stay below the platform's drag distance and still count as a
    // click on release.
    if ((m_pressPos - event->pos()).manhattanLength() <= QApplication::startDragDistance())
        return;
    auto* mime = new QMimeData;
    const QColor c = toQColor(color);
    mime->setColorData(c);
    QPixmap pixmap(30, 20);
    pixmap.fill(c);
    {
        QPainter painter(&pixmap);
        painter.drawRect(0, 0, 29, 19);
    }
    // Cleared before exec, which does not return until the drag ends, so that a release arriving
    // afterwards is not taken for a click that reverts the colour.
    m_mousePressed = false;
    // The drag takes ownership of the mime data, and Qt disposes of the drag object itself once
    // the operation is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->exec(Qt::CopyAction);
}

void VTColorShowLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_mousePressed)
        return;
    m_mousePressed = false;
    const QRect r = contentsRect();
    const int a = r.height() / 2;
    // The label does not change its own colour here. The panel receives the signal, adopts the
    // original colour and writes it back through refreshSwatch.
    if (QRect(r.left(), r.top() + a, r.width(), a).contains(event->pos()))
        emit colorReverted(originalColor);
}

void VTColorShowLabel::dragEnterEvent(QDragEnterEvent* event) {
    // Data without a colour converts to an invalid QColor, so this one test turns away every other
    // kind of drag.
    if (qvariant_cast<QColor>(event->mimeData()->colorData()).isValid())
        event->accept();
    else
        event->ignore();
}

void VTColorShowLabel::dragLeaveEvent(QDragLeaveEvent*) {}

void VTColorShowLabel::dropEvent(QDropEvent* event) {
    const QColor c = qvariant_cast<QColor>(event->mimeData()->colorData());
    if (!c.isValid()) {
        event->ignore();
        return;
    }
    color = VTColor::fromQColor(c);
    update();
    // The reported value is taken from the stored colour, not from the dropped one, so it matches
    // what the upper half paints.
    emit colorDropped(toQColor(color).rgb());
    event->accept();
}

// --- VTColorShower ---

VTColorShower::VTColorShower(QWidget* parent, const VTColor& initial, const ControlContext& context)
    : QWidget(parent), m_host(context.host), m_parent(parent) {
    const GeneralFilter* general = context.general;
    IHostAdapter* host = context.host;
    // CMYK boxes need a host that is not batch capable and a filter that supports CMYK. With the
    // default, empty context the flag is false and the cmyk pointers stay null, which is why other
    // methods test it before they touch them.
    m_cmykShown =
        host && !host->isBatchCapable() && general && general->filter() && general->filter()->supportsCMYK();
    m_currentColor = toQColor(initial);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_swatch = new VTColorShowLabel(initial, this);
    column->addWidget(m_swatch);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(grid->spacing(), grid->spacing(), grid->spacing(), grid->spacing());
    column->addLayout(grid);
    grid->setColumnMinimumWidth(4, 30);

    // The index ties a label to its text in retranslateLabels, so the two numberings must agree.
    // An empty alignment keeps the label's default.
    auto label = [&](int index, int row, int col, Qt::Alignment align) {
        m_labels[index] = new QLabel(this);
        if (align)
            m_labels[index]->setAlignment(align);
        grid->addWidget(m_labels[index], row, col);
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    for (int i = 0; i < 6; ++i) {
        m_radios[i] = new QRadioButton(this);
        // Row 4 is the gap between the HSB and RGB groups: radio 2 sits in row 3 and radio 3 in
        // row 5.
        const int row = i < 3 ? i + 1 : i + 2;
        grid->addWidget(m_radios[i], row, 0, i == 0 ? Qt::AlignRight : Qt::Alignment());
    }
    hue = new VTColSpinBox(this);
    // Replaces the 0..255 range set by the box's own constructor, since a hue is an angle in
    // degrees.
    hue->setRange(0, 359);
    saturation = new VTPercentSpinBox(255, this);
    brightness = new VTPercentSpinBox(255, this);
    red = new VTColSpinBox(this);
    green = new VTColSpinBox(this);
    blue = new VTColSpinBox(this);
    label(0, 1, 1, left);
    grid->addWidget(hue, 1, 2);
    label(1, 1, 3, {});
    label(2, 2, 1, left);
    grid->addWidget(saturation, 2, 2);
    label(3, 2, 3, {});
    label(4, 3, 1, left);
    grid->addWidget(brightness, 3, 2);
    label(5, 3, 3, {});
    auto* gap = new QLabel(this);
    gap->setContentsMargins(0, 0, 0, 0);
    gap->setMaximumHeight(1);
    grid->addWidget(gap, 4, 1);
    label(6, 5, 1, left);
    grid->addWidget(red, 5, 2);
    label(7, 6, 1, left);
    grid->addWidget(green, 6, 2);
    label(8, 7, 1, left);
    grid->addWidget(blue, 7, 2);
    label(9, 8, 0, right);
    hex = new QLineEdit(this);
    hex->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Six digits and the two spaces of the input mask.
    hex->setMaxLength(8);
    hex->setValidator(new HexStringValidator(hex));
    hex->setInputMask(QStringLiteral("Hh hh hh"));
    hex->setFixedWidth(hexFieldWidth(hex));
    grid->addWidget(hex, 8, 1, 1, 2);
    if (m_cmykShown) {
        // Labels 10 to 17 alternate between a letter and its percent sign: component 1 uses labels
        // 12 and 13.
        for (int i = 0; i < 4; ++i) {
            label(10 + 2 * i, i + 1, 6, right);
            cmyk[i] = new VTPercentSpinBox(255, this);
            grid->addWidget(cmyk[i], i + 1, 7);
            label(11 + 2 * i, i + 1, 8, {});
        }
    }

    // Checked before the toggled signals are connected, so it announces nothing. The dialog later
    // selects the stored component and announces that one.
    m_radios[HSV_V]->setChecked(true);
    connect(m_swatch, &VTColorShowLabel::colorReverted, this, &VTColorShower::setColorAndEmitColorChanged);
    for (QSpinBox* box : {hue, saturation, brightness})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &VTColorShower::hsvEd);
    for (QSpinBox* box : {red, green, blue})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &VTColorShower::rgbEd);
    connect(m_radios[0], &QRadioButton::toggled, this, &VTColorShower::HSV_H_Radio_Toggle);
    connect(m_radios[1], &QRadioButton::toggled, this, &VTColorShower::HSV_S_Radio_Toggle);
    connect(m_radios[2], &QRadioButton::toggled, this, &VTColorShower::HSV_V_Radio_Toggle);
    connect(m_radios[3], &QRadioButton::toggled, this, &VTColorShower::RGB_R_Radio_Toggle);
    connect(m_radios[4], &QRadioButton::toggled, this, &VTColorShower::RGB_G_Radio_Toggle);
    connect(m_radios[5], &QRadioButton::toggled, this, &VTColorShower::RGB_B_Radio_Toggle);
    // textEdited is emitted for typing but not for setText, so refreshHex can fill the field
    // without coming back through RawHexEdited.
    connect(hex, &QLineEdit::textEdited, this, &VTColorShower::RawHexEdited);
    if (m_cmykShown)
        for (QSpinBox* box : cmyk)
            connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &VTColorShower::CMYKEdited);
    retranslateLabels();
    m_cmykIsSource = false;
}

void VTColorShower::retranslateLabels() {
    const char* const texts[] = {"H:", nullptr, "S:", "%",  "B:", "%",  "R:", "G:", "B:",
                                 "#",  "C:",    "%",  "M:", "%",  "Y:", "%",  "K:", "%"};
    for (int i = 0; i < 18; ++i) {
        // Labels 10 to 17 do not exist when CMYK is hidden.
        if (!m_labels[i])
            continue;
        // The null entry in the table, the unit after the hue, stands for the degree sign, which
        // is not translated.
        m_labels[i]->setText(texts[i] ? VTColorDialog::tr(texts[i]) : QString() + QChar(0x00B0));
    }
}

void VTColorShower::refreshHsb() {
    // Qt reports a hue of -1 for greys, and the box's range turns that into 0.
    setQuietly(hue, m_currentColor.hsvHue());
    setQuietly(saturation, percentOf(m_currentColor.hsvSaturation(), 255));
    setQuietly(brightness, percentOf(m_currentColor.value(), 255));
}

void VTColorShower::refreshRgb() {
    setQuietly(red, m_currentColor.red());
    setQuietly(green, m_currentColor.green());
    setQuietly(blue, m_currentColor.blue());
}

void VTColorShower::refreshHex() {
    // Masking off the alpha byte leaves six digits at most, and the padding makes it exactly six:
    // pure blue is written as 0000ff, and the field's mask inserts the spaces.
    hex->setText(QStringLiteral("%1").arg(m_currentColor.rgb() & 0xffffff, 6, 16, QLatin1Char('0')));
}

void VTColorShower::refreshCmyk() {
    if (!m_cmykShown)
        return;
    const std::uint16_t in[4] = {std::uint16_t(m_currentColor.red()), std::uint16_t(m_currentColor.green()),
                                 std::uint16_t(m_currentColor.blue()), 255};
    std::uint16_t out[4] = {0, 0, 0, 0};
    hostConvert(m_host, VTColor::RGB, in, VTColor::CMYK, out);
    // The components run opposite to the percentages: 255 shows as 0 percent, 0 as 100, and 64 as
    // 75. They are read as signed 16-bit numbers, as in setVTColor.
    for (int i = 0; i < 4; ++i)
        setQuietly(cmyk[i], percentOf(255.0 - double(std::int16_t(out[i])), 255));
}

void VTColorShower::refreshSwatch() {
    m_swatch->color = VTColor::fromQColor(m_currentColor);
    m_swatch->update();
}

// Emits nothing, so a colour coming from the strip is not sent back to the pickers. An invalid
// colour becomes black, and any CMYK source is given up.
void VTColorShower::setColor(const QColor& color) {
    m_cmykIsSource = false;
    m_currentColor = color.isValid() ? color : QColor(0, 0, 0);
    refreshHsb();
    refreshRgb();
    refreshHex();
    refreshCmyk();
    refreshSwatch();
}

void VTColorShower::setVTColor(const VTColor& color) {
    m_cmykIsSource = color.space == VTColor::CMYK;
    // The components are kept as given, so that chosenColor can return an untouched CMYK colour
    // without a detour through RGB. They are stored even when the CMYK boxes are hidden.
    if (m_cmykIsSource) {
        for (int i = 0; i < 4; ++i)
            m_cmykValues[i] = float(std::int16_t(color.components[i]));
        if (m_cmykShown)
            for (int i = 0; i < 4; ++i)
                setQuietly(cmyk[i], percentOf(255.0 - m_cmykValues[i], 255));
    }
    m_currentColor = toQColor(color);
    // For a CMYK colour the boxes already show its own components; converting the RGB colour back
    // could replace them with different ones.
    if (!m_cmykIsSource)
        refreshCmyk();
    refreshHsb();
    refreshRgb();
    refreshHex();
    refreshSwatch();
}

void VTColorShower::setColorAndEmitColorChanged(const VTColor& color) {
    setVTColor(color);
    emit currentColorChanged(m_currentColor);
}

// The boxes being edited are not written again; only the other representations follow. This holds
// for the HSB, CMYK and hexadecimal slots too.
void VTColorShower::rgbEd() {
    m_cmykIsSource = false;
    m_currentColor.setRgb(red->value(), green->value(), blue->value(), 255);
    refreshHsb();
    refreshCmyk();
    refreshHex();
    refreshSwatch();
    emit currentColorChanged(m_currentColor);
}

void VTColorShower::hsvEd() {
    m_cmykIsSource = false;
    // All three components are rebuilt from the boxes, not just the edited one. If brightness 128
    // shows as 50 percent, changing the hue also makes it 127.
    m_currentColor.setHsv(hue->value(), componentOf(saturation->value()), componentOf(brightness->value()),
                          255);
    refreshRgb();
    refreshCmyk();
    refreshHex();
    refreshSwatch();
    emit currentColorChanged(m_currentColor);
}

void VTColorShower::CMYKEdited() {
    m_cmykIsSource = true;
    // Turns percentages back into inverted components: 0 percent gives 255, 50 gives 255 - 127 =
    // 128, and 100 gives 0.
    for (int i = 0; i < 4; ++i)
        m_cmykValues[i] = float(255 - componentOf(cmyk[i] ? cmyk[i]->value() : 0));
    std::uint16_t in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = std::uint16_t(std::int16_t(m_cmykValues[i]));
    // Filled with the current colour beforehand, so a conversion that writes nothing leaves the
    // colour as it was.
    std::uint16_t out[4] = {std::uint16_t(m_currentColor.red()), std::uint16_t(m_currentColor.green()),
                            std::uint16_t(m_currentColor.blue()), 255};
    hostConvert(m_host, VTColor::CMYK, in, VTColor::RGB, out);
    // Only the low byte of each result is used, which keeps the arguments within the 0..255 that
    // setRgb accepts.
    m_currentColor.setRgb(out[0] & 0xff, out[1] & 0xff, out[2] & 0xff, 255);
    refreshRgb();
    refreshHsb();
    refreshHex();
    refreshSwatch();
    emit currentColorChanged(m_currentColor);
}

void VTColorShower::RawHexEdited(const QString& value) {
    m_cmykIsSource = false;
    QString digits = value;
    // The input mask's separators are part of the text: "ff 80 00" becomes "ff8000" before it is
    // counted and parsed.
    digits.remove(QLatin1Char(' '));
    // Only a complete colour applies: five digits of six would be read as a different colour.
    if (digits.size() != 6)
        return;
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    if (!ok)
        return;
    m_currentColor = QColor(QRgb(rgb | 0xff000000u));
    // The hexadecimal field is left out, since rewriting it would disturb the text and cursor
    // while the user types.
    refreshHsb();
    refreshRgb();
    refreshCmyk();
    refreshSwatch();
    emit currentColorChanged(m_currentColor);
}

void VTColorShower::radioToggled(bool on, int component) {
    // A change of radio button fires toggled twice, once for the button switched off and once for
    // the one switched on. Only the second counts, so each change is announced once.
    if (!on)
        return;
    m_dominantComponent = component;
    emit DominantColorComponentChanged(DominantComponentId(component));
}

// The toggled signal carries just a bool, so each radio button has its own slot to add the
// component it stands for.
void VTColorShower::HSV_H_Radio_Toggle(bool on) {
    radioToggled(on, HSV_H);
}
void VTColorShower::HSV_S_Radio_Toggle(bool on) {
    radioToggled(on, HSV_S);
}
void VTColorShower::HSV_V_Radio_Toggle(bool on) {
    radioToggled(on, HSV_V);
}
void VTColorShower::RGB_R_Radio_Toggle(bool on) {
    radioToggled(on, RGB_R);
}
void VTColorShower::RGB_G_Radio_Toggle(bool on) {
    radioToggled(on, RGB_G);
}
void VTColorShower::RGB_B_Radio_Toggle(bool on) {
    radioToggled(on, RGB_B);
}

void VTColorShower::currentColorRequested() {
    // Answers a picker's request by announcing the unchanged colour again; in the dialog both
    // pickers receive it, not just the one that asked.
    emit currentColorChanged(m_currentColor);
}

// --- VTColorDialog ---

VTColorDialog::VTColorDialog(const VTColor& initial, QWidget* parent, const ControlContext& context)
    : QDialog(parent) {
    // Registration lets Qt carry these types in queued connections and variants.
    qRegisterMetaType<VTColorComponentValue>();
    qRegisterMetaType<DominantComponentId>();
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setWindowTitle(tr("Select Color"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* top = new QHBoxLayout(this);
    // The layout holds the dialog at its size hint, so the window adapts to its contents but
    // cannot be resized by the user.
    top->setSizeConstraint(QLayout::SetFixedSize);
    auto* left = new QHBoxLayout;
    const int half = top->spacing() / 2;
    left->addSpacing(half);
    m_field = new VTColorPicker(this);
    m_field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    left->addWidget(m_field);
    left->addSpacing(half);
    m_strip = new VTColorLuminancePicker(this);
    m_strip->setFixedWidth(30);
    left->addWidget(m_strip);
    left->addStretch();
    top->addLayout(left);
    m_panel = new VTColorShower(this, initial, context);

    // Of the picker signals connected here, only newColor changes the panel's colour. A choice in
    // the field goes to the strip as two non-dominant values, while the strip gives the field the
    // dominant one.
    connect(m_strip, &VTColorLuminancePicker::newColor, m_panel, &VTColorShower::setColor);
    connect(m_panel, &VTColorShower::DominantColorComponentChanged, m_field,
            &VTColorPicker::setDominantColorComponent);
    connect(m_panel, &VTColorShower::DominantColorComponentChanged, m_strip,
            &VTColorLuminancePicker::setDominantColorComponent);
    connect(m_panel, &VTColorShower::currentColorChanged, m_field, &VTColorPicker::setCurrentColor);
    connect(m_panel, &VTColorShower::currentColorChanged, m_strip, &VTColorLuminancePicker::setCurrentColor);
    connect(m_strip, &VTColorLuminancePicker::newDominantValue, m_field, &VTColorPicker::setDominantValue);
    connect(m_field, &VTColorPicker::newNonDominantValues, m_strip,
            &VTColorLuminancePicker::setNonDominantComponentValues);
    connect(m_field, &VTColorPicker::needCurrentColor, m_panel, &VTColorShower::currentColorRequested);
    connect(m_strip, &VTColorLuminancePicker::needCurrentColor, m_panel,
            &VTColorShower::currentColorRequested);

    // A stored component outside the six would leave both pickers black and OK returning
    // black: it reads as the default.
    int component = QSettings().value(QLatin1String(kComponentIdKey), 2).toInt();
    if (component < 0 || component > 5)
        component = 2;
    // If this radio button is already checked, as the default one is, toggled does not fire. The
    // component is therefore set and announced explicitly as well, after the connections above, so
    // that both pickers learn it in every case.
    m_panel->radio(component)->setChecked(true);
    m_panel->setDominantComponent(component);
    emit m_panel->DominantColorComponentChanged(DominantComponentId(component));

    auto* right = new QVBoxLayout;
    right->addWidget(m_panel);
    m_buttons = new QDialogButtonBox(this);
    m_cancel = m_buttons->addButton(QDialogButtonBox::Cancel);
    m_ok = m_buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setDefault(true);
    // Both buttons end in done, which records the outcome.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    right->addWidget(m_buttons);
    top->addLayout(right);

    m_panel->retranslateLabels();
    // setVTColor emits nothing, so the initial colour is announced separately for the pickers.
    m_panel->setVTColor(initial);
    emit m_panel->currentColorChanged(m_panel->currentColor());
}

VTColor VTColorDialog::chosenColor() const {
    // After a rejection the original VTColor is returned as it was passed in, in its own colour
    // space, whatever was edited meanwhile.
    if (m_rejected)
        return m_panel->swatch()->originalColor;
    if (m_panel->cmykIsSource()) {
        // Adding a half before floor rounds to the nearest whole component.
        const float* v = m_panel->cmykValues();
        return VTColor(VTColor::CMYK, std::uint16_t(int(std::floor(v[0] + 0.5f))),
                       std::uint16_t(int(std::floor(v[1] + 0.5f))),
                       std::uint16_t(int(std::floor(v[2] + 0.5f))),
                       std::uint16_t(int(std::floor(v[3] + 0.5f))));
    }
    return VTColor::fromQColor(m_panel->currentColor());
}

VTColor VTColorDialog::getColor() {
    // Blocks until done has run, so the rejection flag is up to date when chosenColor reads it.
    exec();
    return chosenColor();
}

void VTColorDialog::setVisible(bool visible) {
    // Leaves when the dialog was explicitly shown or hidden before and is already in the requested
    // state, so a repeated show does not reset the selected colour.
    if (testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden) != visible)
        return;
    if (visible)
        m_selectedColor = QColor();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    QDialog::setVisible(visible);
}

void VTColorDialog::done(int result) {
    // The base class hides the dialog and emits its finished, accepted or rejected signals here,
    // before the flag below is updated. Slots connected directly to those signals still see the
    // previous outcome, while colorSelected comes after the update.
    QDialog::done(result);
    if (result == QDialog::Accepted) {
        m_selectedColor = m_panel->currentColor();
        m_rejected = false;
        // The dominant component is remembered only on acceptance; the next dialog reads it in its
        // constructor.
        QSettings().setValue(QLatin1String(kComponentIdKey), m_panel->dominantComponent());
        emit colorSelected(m_selectedColor);
    } else {
        m_selectedColor = QColor();
        m_rejected = true;
    }
}

void VTColorDialog::changeEvent(QEvent* event) {
    // Label texts are set once as plain strings, so they must be fetched again when the language
    // changes.
    if (event->type() == QEvent::LanguageChange)
        m_panel->retranslateLabels();
    QWidget::changeEvent(event);
}

} // namespace lustrane
