/*
 * Edits a layer fill: a mode chosen with up to three radio buttons, and one or two colours. A
 * pushed text is parsed into m_value and shown with signals blocked, so displaying it does not
 * count as an edit. User changes run the other way: a slot updates m_value, and emitValue sends
 * the whole value as text, followed by an undo step. The texts given to the constructor decide
 * which choices exist, so the radio and swatch pointers may be null and are tested before use.
 */
#include "ui/controls/LayerFillControl.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectFilter.h"
#include "filter/values/VTColorText.h"
#include "render/IHostAdapter.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/widgets/VTRollUpControl.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lustrane {

namespace {

bool validMode(std::int32_t mode) {
    return mode == LayerFillValue::kMode0 || mode == LayerFillValue::kMode1 || mode == LayerFillValue::kMode2;
}

// The transparent choice needs an alpha channel in the current image.
bool currentImageHasAlpha(IHostAdapter* host) {
    // Without a host, or with a negative index for the current image, the answer is no, and
    // imageHasAlpha is not asked.
    if (!host)
        return false;
    const int index = host->currentImageIndex();
    return index >= 0 && host->imageHasAlpha(index);
}

} // namespace

LayerFillControl::LayerFillControl(int key, const QString& title, const QString& colorText,
                                   const QString& colorToolTip, const QString& firstColorLabel,
                                   const QString& secondColorLabel, const QString& noneText,
                                   const QString& noneToolTip, const QString& transparentText,
                                   const QString& transparentToolTip)
    : m_key(key), m_hasFirstColor(!firstColorLabel.isEmpty()), m_hasSecondColor(!secondColorLabel.isEmpty()) {
    // The control always writes and reads both colours; the second swatch edits the second.
    m_value.fillMode = 0;
    m_value.hasSecondColor = 1;
    if (!colorText.isEmpty())
        m_options |= ColorChoice;
    if (!noneText.isEmpty())
        m_options |= OriginalChoice;
    if (!transparentText.isEmpty())
        m_options |= TransparentChoice;

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_grid = new QGridLayout;
    m_section = new VTRollUpControl(title, 14, 0, nullptr);
    m_section->AddLayout(m_grid);
    box->addWidget(m_section);
    m_grid->setContentsMargins(8, 8, 8, 8);

    // The next free grid row. The colour radio and its swatches take rows 0 to 2, or 0 and 1 with
    // a single swatch; without the colour choice the other radios start at row 0.
    int row = 0;
    if (m_options & ColorChoice) {
        m_colorRadio = new QRadioButton(colorText);
        m_colorRadio->setToolTip(colorToolTip);
        connect(m_colorRadio, &QRadioButton::toggled, this, &LayerFillControl::onRadioFillColorChanged);
        m_grid->addWidget(m_colorRadio, 0, 0);
        const QString swatchTip = QCoreApplication::translate("LayerFillControl", "Choose a solid color");
        m_firstColor = new ColorControl(-1, firstColorLabel, swatchTip, true);
        connect(m_firstColor, &ColorControl::valueChanged, this, &LayerFillControl::onFillColorChange_0);
        m_grid->addWidget(m_firstColor, 1, 0);
        row = 2;
        if (m_hasSecondColor) {
            m_secondColor = new ColorControl(-1, secondColorLabel, swatchTip, true);
            connect(m_secondColor, &ColorControl::valueChanged, this, &LayerFillControl::onFillColorChange_1);
            m_grid->addWidget(m_secondColor, 2, 0);
            row = 3;
            // The two swatches in one column, whatever their labels.
            QLabel* first = m_firstColor->findChild<QLabel*>();
            QLabel* second = m_secondColor->findChild<QLabel*>();
            if (first && second) {
                // Both labels get the larger width: hints of 40 and 65 give 65 for each, so the
                // swatches start at the same x.
                const int width = std::max(first->sizeHint().width(), second->sizeHint().width());
                first->setMinimumWidth(width);
                second->setMinimumWidth(width);
            }
        }
    }
    if (m_options & OriginalChoice) {
        m_noneRadio = new QRadioButton(noneText);
        m_noneRadio->setToolTip(noneToolTip);
        connect(m_noneRadio, &QRadioButton::toggled, this, &LayerFillControl::onRadioFillNoneChanged);
        m_grid->addWidget(m_noneRadio, row++, 0);
    }
    if (m_options & TransparentChoice) {
        m_transparentRadio = new QRadioButton(transparentText);
        m_transparentRadio->setToolTip(transparentToolTip);
        connect(m_transparentRadio, &QRadioButton::toggled, this,
                &LayerFillControl::onRadioFillTransparentChanged);
        m_grid->addWidget(m_transparentRadio, row++, 0);
    }
}

void LayerFillControl::SetValueWithKey(int key, QVariant value) {
    // Another key or a value that is not a string is ignored, and the shown fill stays as it was.
    if (key != m_key || value.userType() != QMetaType::QString)
        return;
    // The effects' own reader: mode checked, colours clamped, both colours read.
    m_value = layerFillFromString(value.toString(), true);
    // The transparent mode becomes kMode2 when the current image has no alpha. Only m_value
    // changes and nothing is emitted, so the replacement is not written out until the user's next
    // edit.
    if (m_value.fillMode == LayerFillValue::kMode1 && !currentImageHasAlpha(m_context.host))
        m_value.fillMode = LayerFillValue::kMode2;

    // Shown, not chosen: no radio reports this.
    QRadioButton* const radios[] = {m_colorRadio, m_transparentRadio, m_noneRadio};
    // Runs parallel to radios: entry i says whether radio i should be checked, so the two orders
    // must match.
    const bool checked[] = {m_value.fillMode == LayerFillValue::kMode0,
                            m_value.fillMode == LayerFillValue::kMode1,
                            m_value.fillMode == LayerFillValue::kMode2};
    // All the radios are blocked before any is changed, because changing one can toggle a sibling,
    // whose slot would commit a mode and add an undo step.
    for (QRadioButton* radio : radios)
        if (radio)
            radio->blockSignals(true);
    // Each radio is set on its own. Going from kMode2 to kMode0, the first pass checks the colour
    // radio while the none radio is still checked, and the last pass unchecks the none radio.
    for (int i = 0; i < 3; ++i) {
        QRadioButton* radio = radios[i];
        if (!radio || radio->isChecked() == checked[i])
            continue;
        // An exclusive button cannot be unchecked directly.
        radio->setAutoExclusive(false);
        radio->setChecked(checked[i]);
        radio->setAutoExclusive(true);
    }
    for (QRadioButton* radio : radios)
        if (radio)
            radio->blockSignals(false);
    // Decided again on each push, since the current image can change between pushes.
    if (m_transparentRadio)
        m_transparentRadio->setEnabled(currentImageHasAlpha(m_context.host));

    // The blocked colour radio did not run onRadioFillColorChanged, so the swatches are enabled or
    // disabled here instead.
    const bool colorChosen = m_colorRadio && m_colorRadio->isChecked();
    const auto showColor = [colorChosen](ColorControl* swatch, const VTColor& color) {
        if (!swatch)
            return;
        // Keeps setColor from reaching the colour slots as if the user had picked the colour. The
        // earlier blocking state is restored afterwards.
        const bool blocked = swatch->blockSignals(true);
        swatch->setColor(color);
        swatch->blockSignals(blocked);
        swatch->setEnabled(colorChosen);
    };
    if (m_hasFirstColor)
        showColor(m_firstColor, m_value.firstColor);
    if (m_hasSecondColor)
        showColor(m_secondColor, m_value.secondColor);
}

// Switching choices toggles two radios, one off and one on. Only the one turned on commits, so a
// switch sends one value; the one turned off merely disables the swatches here.
void LayerFillControl::onRadioFillColorChanged(bool val) {
    if (val)
        commitMode(LayerFillValue::kMode0);
    enableSwatches(val);
}

// Nothing to do when turned off: the swatches follow the colour radio's own signal.
void LayerFillControl::onRadioFillNoneChanged(bool val) {
    if (val)
        commitMode(LayerFillValue::kMode2);
}

void LayerFillControl::onRadioFillTransparentChanged(bool val) {
    if (val)
        commitMode(LayerFillValue::kMode1);
}

void LayerFillControl::onFillColorChange_0(VTColor color) {
    m_value.firstColor = color;
    emitValue();
}

void LayerFillControl::onFillColorChange_1(VTColor color) {
    m_value.secondColor = color;
    emitValue();
}

void LayerFillControl::commitMode(std::int32_t mode) {
    m_value.fillMode = mode;
    // The colours may have come straight from the swatches, so they are clamped in place before
    // being written, and m_value agrees with the text sent.
    clampColorToSpace(m_value.firstColor);
    clampColorToSpace(m_value.secondColor);
    if (!validMode(m_value.fillMode))
        m_value.fillMode = LayerFillValue::kMode0;
    emitValue();
}

void LayerFillControl::emitValue() {
    // The value goes out before the undo step, so that the step comes after the change it covers.
    emit ValueChanged(m_key, QVariant(layerFillToString(m_value)));
    emit AddUndoStep();
}

void LayerFillControl::enableSwatches(bool on) {
    if (m_hasFirstColor && m_firstColor)
        m_firstColor->setEnabled(on);
    if (m_hasSecondColor && m_secondColor)
        m_secondColor->setEnabled(on);
}

LayerFillControl* makeLayerFillControl(const ParameterSpec& row, const QString& context,
                                       const char* firstColorLabel, const char* secondColorLabel) {
    // Must outlive the calls to inPanel, which captures it by reference and reads its raw
    // characters.
    const QByteArray panel = context.toLatin1();
    const auto inPanel = [&](const char* text) {
        // A null text gives an empty string, so a null secondColorLabel means no second swatch.
        return text ? QCoreApplication::translate(panel.constData(), text) : QString();
    };
    QString texts[3], tips[3];
    // The order is that of the constructor's text arguments: colour, none, transparent. It is not
    // numeric, so kMode2 stands before kMode1.
    const std::int32_t modes[3] = {LayerFillValue::kMode0, LayerFillValue::kMode2, LayerFillValue::kMode1};
    const ParameterChoices& list = row.choiceList;
    // A mode missing from the list keeps its empty text, and the constructor then leaves out that
    // radio: a list with only kMode0 and kMode2 gives no transparent choice. If a code occurs
    // twice, the later item wins.
    for (int i = 0; list.items && i < list.count; ++i)
        for (int m = 0; m < 3; ++m)
            if (list.items[i].code == modes[m]) {
                texts[m] = list.items[i].label ? QCoreApplication::translate("QObject", list.items[i].label)
                                               : QString();
                tips[m] = inPanel(list.items[i].tooltip);
            }
    return new LayerFillControl(row.key, QCoreApplication::translate("QObject", row.name), texts[0], tips[0],
                                inPanel(firstColorLabel), inPanel(secondColorLabel), texts[1], tips[1],
                                texts[2], tips[2]);
}

} // namespace lustrane
