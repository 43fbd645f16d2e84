#pragma once

#include "filter/values/VTColor.h"
#include "ui/controls/widgets/ControlContext.h"
#include "ui/controls/widgets/VTColorPickers.h"

#include <QDialog>
#include <QFrame>
#include <QSpinBox>
#include <QValidator>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lustrane {

// A spin box of 0..255.
class VTColSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit VTColSpinBox(QWidget* parent = nullptr) : QSpinBox(parent) { setRange(0, 255); }
};

// A spin box of percentages 0..100 standing for components of 0..scale.
class VTPercentSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit VTPercentSpinBox(float scale, QWidget* parent = nullptr) : QSpinBox(parent), m_scale(scale) {
        setRange(0, 100);
    }
    float scale() const { return m_scale; }

private:
    float m_scale;
};

// Hexadecimal digits only; an empty text is acceptable.
class HexStringValidator : public QValidator {
    Q_OBJECT
public:
    explicit HexStringValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};

// The new colour above the original one; a click on the lower half reverts, a drag carries
// the upper colour away, a dropped colour shows in the upper half.
class VTColorShowLabel : public QFrame {
    Q_OBJECT
public:
    VTColorShowLabel(const VTColor& initial, QWidget* parent = nullptr);

    VTColor color;
    VTColor originalColor;

signals:
    void colorDropped(QRgb rgb);
    void colorReverted(const VTColor& originalColor);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_mousePressed = false;
    QPoint m_pressPos;
};

// The dialog's editors: HSB, RGB, hexadecimal and (inside an image editor) CMYK, with the
// six radio buttons that choose the dominant component.
class VTColorShower : public QWidget {
    Q_OBJECT
public:
    // The context's host converts colours and tells whether CMYK is shown (an editor's).
    VTColorShower(QWidget* parent, const VTColor& initial, const ControlContext& context = {});

    void setVTColor(const VTColor& color);
    void retranslateLabels();

    QColor currentColor() const { return m_currentColor; }
    bool cmykIsSource() const { return m_cmykIsSource; }
    bool cmykShown() const { return m_cmykShown; }
    const float* cmykValues() const { return m_cmykValues; }
    int dominantComponent() const { return m_dominantComponent; }
    void setDominantComponent(int component) { m_dominantComponent = component; }
    VTColorShowLabel* swatch() const { return m_swatch; }
    QRadioButton* radio(int component) const { return m_radios[component]; }

    QSpinBox *hue, *saturation, *brightness, *red, *green, *blue;
    QSpinBox* cmyk[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* hex;

signals:
    void currentColorChanged(const QColor& color);
    void DominantColorComponentChanged(DominantComponentId component);

public slots:
    void setColor(const QColor& color);
    void setColorAndEmitColorChanged(const VTColor& color);
    void rgbEd();
    void hsvEd();
    void CMYKEdited();
    void RawHexEdited(const QString& value);
    void HSV_H_Radio_Toggle(bool on);
    void HSV_S_Radio_Toggle(bool on);
    void HSV_V_Radio_Toggle(bool on);
    void RGB_R_Radio_Toggle(bool on);
    void RGB_G_Radio_Toggle(bool on);
    void RGB_B_Radio_Toggle(bool on);
    void currentColorRequested();

private:
    void refreshHsb();
    void refreshRgb();
    void refreshHex();
    void refreshCmyk();
    void refreshSwatch();
    void radioToggled(bool on, int component);

    float m_cmykValues[4] = {255, 255, 255, 255};
    QColor m_currentColor;
    QLabel* m_labels[18] = {};
    QRadioButton* m_radios[6] = {};
    VTColorShowLabel* m_swatch;
    bool m_cmykIsSource = false;
    IHostAdapter* m_host;
    QWidget* m_parent;
    bool m_cmykShown = false;
    int m_dominantComponent = HSV_V;
};

// The modal colour picker of a colour parameter.
class VTColorDialog : public QDialog {
    Q_OBJECT
public:
    VTColorDialog(const VTColor& initial, QWidget* parent = nullptr, const ControlContext& context = {});

    // Runs the dialog; the chosen colour, or the initial one when it was rejected.
    VTColor getColor();
    // The colour the dialog gives back now (what getColor returns after it closes).
    VTColor chosenColor() const;
    bool wasRejected() const { return m_rejected; }

    VTColorPicker* field() const { return m_field; }
    VTColorLuminancePicker* strip() const { return m_strip; }
    VTColorShower* panel() const { return m_panel; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void setVisible(bool visible) override;
    void done(int result) override;

signals:
    void currentColorChanged(QColor color);
    void colorSelected(QColor color);

protected:
    void changeEvent(QEvent* event) override;

private:
    QDialogButtonBox* m_buttons;
    VTColorPicker* m_field;
    VTColorLuminancePicker* m_strip;
    VTColorShower* m_panel;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QColor m_selectedColor;
    bool m_rejected = false;
};

} // namespace lustrane
