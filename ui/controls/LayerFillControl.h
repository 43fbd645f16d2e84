#pragma once

#include "renderkit/values/LayerFillValue.h"
#include "ui/controls/widgets/ParameterControl.h"

#include <QString>

class QGridLayout;
class QRadioButton;

namespace lustrane {

class ColorControl;
class VTRollUpControl;
struct ParameterSpec;

// What fills the area an effect does not draw: a solid colour (one or two swatches), the
// original image or transparency, chosen with up to three radio buttons in a titled
// section. An empty text leaves its choice (or the second swatch) out. The value is the
// layer-fill text, always with both colours.
class LayerFillControl : public ParameterControl {
    Q_OBJECT
public:
    // The choices the control shows, as bits of options().
    enum Option { TransparentChoice = 1, ColorChoice = 2, OriginalChoice = 4 };

    LayerFillControl(int key, const QString& title, const QString& colorText, const QString& colorToolTip,
                     const QString& firstColorLabel, const QString& secondColorLabel, const QString& noneText,
                     const QString& noneToolTip, const QString& transparentText,
                     const QString& transparentToolTip);

    QVector<int> GetKeys() override { return {m_key}; }
    int options() const { return m_options; }
    const LayerFillValue& value() const { return m_value; }

    VTRollUpControl* section() const { return m_section; }
    QGridLayout* grid() const { return m_grid; }
    QRadioButton* colorRadio() const { return m_colorRadio; }
    QRadioButton* noneRadio() const { return m_noneRadio; }
    QRadioButton* transparentRadio() const { return m_transparentRadio; }
    ColorControl* firstColorControl() const { return m_firstColor; }
    ColorControl* secondColorControl() const { return m_secondColor; }

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;
    void onRadioFillNoneChanged(bool val);
    void onRadioFillColorChanged(bool val);
    void onRadioFillTransparentChanged(bool val);
    void onFillColorChange_0(VTColor color);
    void onFillColorChange_1(VTColor color);

private:
    void commitMode(std::int32_t mode);
    void emitValue();
    void enableSwatches(bool on);

    int m_key;
    int m_options = 0;
    bool m_hasFirstColor;
    bool m_hasSecondColor;
    LayerFillValue m_value;
    VTRollUpControl* m_section = nullptr;
    QGridLayout* m_grid = nullptr;
    QRadioButton* m_colorRadio = nullptr;
    QRadioButton* m_noneRadio = nullptr;
    QRadioButton* m_transparentRadio = nullptr;
    ColorControl* m_firstColor = nullptr;
    ColorControl* m_secondColor = nullptr;
};

// The control of a layer-fill row: its name is the title, its choices (by mode code) the
// radio texts (general context) and tooltips (the panel's context). The swatch labels,
// which the row has no place for, are translated in the panel's context; a null second
// label means one swatch.
LayerFillControl* makeLayerFillControl(const ParameterSpec& row, const QString& context,
                                       const char* firstColorLabel, const char* secondColorLabel = nullptr);

} // namespace lustrane
