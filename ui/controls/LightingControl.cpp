/*
 * Lets the user set a light by dragging on a shaded ball, typing into two boxes or moving sliders,
 * and emits the whole lighting as one text under a single key. The control's m_value is what that
 * text is made from; the ball draws from a copy of its own, so a change made elsewhere must be
 * handed to it with setValue. A pushed text flows from SetValueWithKey out to the child widgets,
 * while an edit flows from a child's signal into m_value and out through emitValue, which clamps
 * it. Undo steps travel as a separate signal.
 */
#include "ui/controls/LightingControl.h"

#include "filter/ParameterRegistry.h"
#include "filter/values/VTColorPixels.h"
#include "filter/values/VTColorText.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/ShadingHelpers.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
constexpr double kRadiansToDegrees = 57.29577951;

double clampPercent(double v) {
    return std::min(std::max(v, 0.0), 100.0);
}

// The four numbers of a lighting text must read as numbers; the colour part has its own fallback.
bool lightingTextReadable(const QString& text) {
    // Empty parts are skipped, so extra blanks between the numbers do no harm; words after the
    // fourth are not looked at here.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double v = words[i].toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return false;
    }
    return true;
}
} // namespace

LightingBall::LightingBall(QWidget* parent) : QWidget(parent) {
    // lightAt and rebuild both derive their geometry from this size: a drawn area of 59 x 59 with
    // its centre at 29, 29 and a radius of 29.5.
    setFixedSize(60, 60);
    m_value.color.setColorSamples(0.0);
}

void LightingBall::setValue(const LightingValue& value) {
    m_value = value;
    m_stale = true;
    update();
}

// Reads the pointer as a spot on a dome seen from above: the angle around the centre gives the
// direction, counter-clockwise from the right, and the distance from it the inclination. For the
// point 29, 9 the distance is 20 and k about 0.735, so the direction is 90 and the inclination
// atan(25 * 0.735 / 20), about 42.6 degrees, before the range is applied.
void LightingBall::lightAt(QPointF p, double& direction, double& inclination) const {
    const double w = width() - 1;
    const double h = height() - 1;
    const double cx = (w - 1) * 0.5;
    const double cy = (h - 1) * 0.5;
    const double r = w * 0.5;
    const double dx = p.x() - cx;
    const double dy = p.y() - cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Outside the ball the radicand is negative, so k is set to 0; the inclination then comes out
    // as 0 and is raised to the minimum if that is higher.
    const double k = r * r - d * d < 0 ? 0.0 : std::sqrt(r * r - d * d) / r;
    // At the centre dx / d would be 0 / 0, so the direction there is fixed at 0.
    const double a = d < 0.00001 ? 0.0 : std::acos(dx / d);
    // acos covers only 0 to 180 degrees, so points below the centre are mirrored: straight below,
    // 90 becomes 270.
    direction = (p.y() > cy ? 6.283185308 - a : a) * kRadiansToDegrees;
    // At the exact centre k is 1 and d is 0; the quotient is infinite and atan yields 90 degrees,
    // a light straight above.
    inclination = std::atan(25.0 * k / d) * kRadiansToDegrees;
    if (inclination < m_minimumInclination)
        inclination = m_minimumInclination;
    else
        inclination = std::min(inclination, m_maximumInclination);
}

void LightingBall::place(QPointF p) {
    double direction = 0.0;
    double inclination = 0.0;
    lightAt(p, direction, inclination);
    // The signal goes out before the ball stores the light, so if a listener calls setValue
    // meanwhile, the pointer's direction and inclination still win.
    emit lightChanged(direction, inclination);
    m_value.direction = direction;
    m_value.inclination = inclination;
    m_stale = true;
    update();
}

void LightingBall::mousePressEvent(QMouseEvent* event) {
    place(event->localPos());
}

// Mouse tracking is not switched on, so Qt sends moves only while a button is held, which makes
// each of these a drag.
void LightingBall::mouseMoveEvent(QMouseEvent* event) {
    place(QPointF(event->pos()));
}

void LightingBall::mouseReleaseEvent(QMouseEvent*) {
    emit lightChangingDidEnd();
}

void LightingBall::changeEvent(QEvent* event) {
    // The grey level and the shading both depend on the enabled state, so the kept picture no
    // longer fits once it changes.
    if (event->type() == QEvent::EnabledChange) {
        m_stale = true;
        update();
    }
    QWidget::changeEvent(event);
}

const QImage& LightingBall::picture() {
    if (m_stale)
        rebuild();
    return m_picture;
}

void LightingBall::rebuild() {
    ++m_rebuilds;
    m_stale = false;
    const int w = width() - 1;
    const int h = height() - 1;
    m_picture = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, and the loop skips the pixels outside the ball, so they
    // must be made transparent first.
    m_picture.fill(Qt::transparent);
    const bool enabled = isEnabled();
    // Gives 142 for an enabled ball (128 + 14) and 182 for a disabled one (128 + 54), which stays
    // a flat, lighter grey because shading is skipped.
    const int base = 128 + int((200 - 128) * (enabled ? 0.2 : 0.75));
    const PixelFormat layout = PixelFormat::rgb(true);
    const LightSource<double> light(m_value, layout);
    const double r = w * 0.5;
    const double cx = (w - 1) * 0.5;
    const double cy = (h - 1) * 0.5;
    Pixel<uchar> pixel(layout);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double v = cy - y;
            const double u = x - cx;
            const double dist = std::sqrt(u * u + v * v);
            if (dist > r)
                continue;
            // This is the height of the dome above the pixel. It cannot be 0 at the fixed size:
            // dist squared is a whole number there and r squared is 870.25, so the divisions by z
            // below are sound.
            const double z = std::sqrt(r * r - dist * dist);
            uchar* c = pixel.colorSamples();
            // One Pixel serves the whole loop, so it has to be set back to the base grey before
            // each shading.
            c[0] = c[1] = c[2] = uchar(base);
            // The two quotients are the slopes of the dome along x and along y, with y running
            // down the image.
            if (enabled)
                shadeLightingBall(pixel, -u / z, v / z, light);
            int alpha = 255;
            // The outer 1.5 pixels fade out to smooth the rim: at distance 28 the ball is still
            // opaque, at 29 alpha is about 85.
            if (dist > r - 1.5)
                alpha = int(std::min(std::max((r - dist) / 1.5, 0.0), 1.0) * 255.0);
            if (alpha == 0)
                continue;
            // The image format holds premultiplied colours, so each sample is scaled by alpha with
            // rounding: 142 at alpha 85 becomes 47.
            auto pre = [alpha](int s) { return (s * alpha + 127) / 255; };
            row[x] = qRgba(pre(c[0]), pre(c[1]), pre(c[2]), alpha);
        }
    }
}

void LightingBall::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The picture is rebuilt here at the latest, so several setValue calls between two paints cost
    // a single rebuild.
    painter.drawImage(0, 0, picture());
}

LightingControl::LightingControl(int key, bool showColor, double minimumInclination)
    : m_key(key), m_minimumInclination(minimumInclination) {
    m_value.color.setColorSamples(0.0);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);

    m_ball = new LightingBall(this);
    // The ball and the inclination box get the same limits, so neither can offer an angle the
    // other cannot show.
    m_ball->setInclinationRange(minimumInclination, 90.0);
    m_ball->setToolTip(tr("Click and drag to change the lighting direction and inclination"));
    m_ball->setValue(m_value);
    connect(m_ball, &LightingBall::lightChanged, this, &LightingControl::lightingBallChanged);
    connect(m_ball, &LightingBall::lightChangingDidEnd, this, &LightingControl::lightingBallDoneChanging);

    auto makeRow = [this](const QString& label, const QString& tip, SliderEditBox*& box, double minimum,
                          double maximum) {
        auto* row = new QHBoxLayout;
        auto* text = new QLabel(label, this);
        text->setMinimumHeight(22);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box = new SliderEditBox(this);
        box->setDoubleRange(minimum, maximum);
        box->setDoubleStep(1.0);
        text->setToolTip(tip);
        box->setToolTip(tip);
        row->addWidget(text);
        row->addWidget(box);
        return row;
    };
    QHBoxLayout* directionRow = makeRow(tr("Direction:"), tr("Direction from which the light originates"),
                                        m_directionBox, 0.0, 360.0);
    QHBoxLayout* inclinationRow =
        makeRow(tr("Inclination:"), tr("Angle formed between the light and the page"), m_inclinationBox,
                minimumInclination, 90.0);
    // The boxes are connected after their ranges and steps are set, so that setup cannot reach the
    // slots and emit a value.
    connect(m_directionBox, qOverload<double>(&SliderEditBox::valueChanged), this,
            &LightingControl::directionChanged);
    connect(m_inclinationBox, qOverload<double>(&SliderEditBox::valueChanged), this,
            &LightingControl::inclinationChanged);
    auto* column = new QVBoxLayout;
    column->addLayout(directionRow);
    column->addLayout(inclinationRow);
    auto* ballRow = new QHBoxLayout;
    ballRow->addWidget(m_ball);
    ballRow->addLayout(column);

    LightingValue defaults;
    defaults.setDefaults();
    defaults.fromString(parameterDefault(key).toString());

    // The child controls use key 0 as a private key; their slots ignore it, and what leaves this
    // control carries m_key.
    m_brightness = new DoubleSliderControl(0, tr("Highlight Brightness:"),
                                           tr("Intensity of the shiny highlights"), 0, 100, 0, 0, 1.0, 0);
    m_brightness->setDefaultValue(defaults.brightness);
    connect(m_brightness, &ParameterControl::ValueChanged, this,
            &LightingControl::highlightBrightnessChanged);
    // The slider's own undo signal is passed on, which is why highlightBrightnessChanged and
    // highlightSizeChanged emit none themselves.
    connect(m_brightness, &SliderControl::AddUndoStep, this, &LightingControl::EmitAddUndo);
    m_size = new DoubleSliderControl(0, tr("Highlight Size:"), tr("Size of the shiny highlights"), 0, 100, 0,
                                     0, 1.0, 0);
    m_size->setDefaultValue(defaults.highlightSize);
    connect(m_size, &ParameterControl::ValueChanged, this, &LightingControl::highlightSizeChanged);
    connect(m_size, &SliderControl::AddUndoStep, this, &LightingControl::EmitAddUndo);
    m_color = new ColorControl(0, tr("Highlight Color"), tr("Color of the shiny highlights"), true);
    connect(m_color, &ColorControl::valueChanged, this, &LightingControl::highlightColorChanged);

    main->addLayout(ballRow);
    main->addWidget(m_brightness);
    main->addWidget(m_size);
    if (showColor)
        main->addWidget(m_color);
    else {
        // Not shown, yet it keeps the pushed colour, which every emitted text carries.
        m_color->setParent(this);
        m_color->hide();
    }
}

// Limits an inclination to what the ball and the box can show: with a minimum of 10, a pushed 5 is
// shown as 10.
double LightingControl::shownInclination(double inclination) const {
    return std::min(std::max(inclination, m_minimumInclination), 90.0);
}

void LightingControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    const QString text = value.toString();
    // An unreadable text is reported but does not end the call: the defaults are set, fromString
    // still runs, and the widgets are updated from the result.
    if (!lightingTextReadable(text))
        reportUnreadable(key, value);
    LightingValue v;
    v.setDefaults();
    v.fromString(text);
    m_value = v;
    m_directionBox->setDoubleValue(v.direction);
    // The ball and the box show what the ball can reach; the value itself keeps the pushed
    // inclination until the user edits.
    m_inclinationBox->setDoubleValue(shownInclination(v.inclination));
    m_brightness->SetValueWithKey(0, QVariant(v.brightness));
    m_size->SetValueWithKey(0, QVariant(v.highlightSize));
    VTColor c;
    c.space = v.color.format.mode;
    for (int k = 0; k < 3; ++k)
        c.components[k] = std::uint16_t(int(std::floor(v.color.colorSamples()[k] + 0.5)));
    c.components[3] = 0;
    m_color->SetValueWithKey(0, QVariant(colorToString(c)));
    // A copy is adjusted for the ball so that m_value is left with the inclination as pushed.
    LightingValue shown = v;
    shown.inclination = shownInclination(v.inclination);
    m_ball->setValue(shown);
}

// Clamps m_value itself, not just the text. A pushed inclination below the minimum is therefore
// raised by the first edit of any kind, even one that only moves a slider.
void LightingControl::emitValue() {
    m_value.inclination = shownInclination(m_value.inclination);
    m_value.brightness = clampPercent(m_value.brightness);
    m_value.highlightSize = clampPercent(m_value.highlightSize);
    emit ValueChanged(m_key, QVariant(m_value.toString()));
}

void LightingControl::showAndEmitValue() {
    // Clamped ahead of emitValue because the ball is given the value first.
    m_value.inclination = shownInclination(m_value.inclination);
    m_ball->setValue(m_value);
    emitValue();
}

void LightingControl::directionChanged(double x) {
    m_value.direction = x;
    showAndEmitValue();
    emit AddUndoStep();
}

void LightingControl::inclinationChanged(double x) {
    m_value.inclination = x;
    m_ball->setValue(m_value);
    emitValue();
    emit AddUndoStep();
}

void LightingControl::highlightBrightnessChanged(int, QVariant val) {
    m_value.brightness = clampPercent(val.toDouble());
    showAndEmitValue();
}

void LightingControl::highlightSizeChanged(int, QVariant val) {
    m_value.highlightSize = clampPercent(val.toDouble());
    showAndEmitValue();
}

void LightingControl::highlightColorChanged(VTColor c) {
    // The copy supplies the pixel layout that the colour is written into. Only the colour channels
    // are taken back, so the rest of the stored pixel stays as it was.
    Pixel<double> converted(m_value.color);
    fillPixelRawDouble(c, converted);
    for (int k = 0; k < m_value.color.format.colourChannels; ++k)
        m_value.color.colorSamples()[k] = converted.colorSamples()[k];
    showAndEmitValue();
    emit AddUndoStep();
}

void LightingControl::lightingBallChanged(double direction, double inclination) {
    // Both fields are stored before either box is touched, so a slot that runs meanwhile already
    // sees the new pair. The ball needs no setValue, since place stores the light itself.
    m_value.direction = direction;
    m_value.inclination = inclination;
    m_directionBox->setDoubleValue(direction);
    m_inclinationBox->setDoubleValue(inclination);
    emitValue();
}

void LightingControl::lightingBallDoneChanging() {
    emit AddUndoStep();
}

void LightingControl::EmitAddUndo() {
    emit AddUndoStep();
}

} // namespace lustrane
