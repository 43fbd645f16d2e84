#pragma once

#include "filter/values/VTColor.h"
#include "ui/controls/widgets/ParameterControl.h"

#include <QRgb>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace lustrane {

// The six most recently picked colours, shared by every colour control of the process and
// kept in the settings group "ColorHistory" under "0" (newest) to "5".
class ColorHistory {
public:
    ColorHistory();
    void addColor(const VTColor& color);
    const VTColor& at(int position) const { return m_colors[std::size_t(position)]; }

private:
    std::vector<VTColor> m_colors;
};

// The swatch of a colour control: shows the colour, opens the colour dialog on a click.
class ColorControlSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ColorControlSwatch(QWidget* parent = nullptr);

    VTColor color() const { return m_color; }
    void setColor(const VTColor& color) {
        m_color = color;
        update();
    }
    void openColorDialog();
    bool dialogOpen() const { return m_dialogOpen; }
    // The dialog converts colours through the context's host.
    void setContext(const ControlContext& context) { m_context = context; }

signals:
    void ColorPicked(VTColor color);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_armed = false;
    VTColor m_color;
    bool m_dialogOpen = false;
    ControlContext m_context;
};

// One colour parameter: a caption, a swatch that opens the colour dialog and a menu of
// quick choices (eyedropper, the host's foreground and background, black, white, history).
class ColorControl : public ParameterControl {
    Q_OBJECT
public:
    ColorControl(int key, const QString& label, const QString& toolTip, bool withEyedropper);
    ~ColorControl() override;

    QVector<int> GetKeys() override { return {m_key}; }
    VTColor color() const;
    void setColor(const VTColor& color);

    ColorControlSwatch* swatch() const { return m_swatch; }
    QToolButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    bool eyedropperActive() const { return m_eyedropperActive; }
    // The shared history while any colour control lives.
    static ColorHistory* history();
    // A fresh menu with the current history; every press on the menu button makes one.
    void buildMenu();

signals:
    void colorSelected(QRgb color);
    void valueChanged(VTColor c);
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;

protected slots:
    void SwatchColorPicked(VTColor c);
    void EyedropperSelected();
    void ForegroundSelected();
    void BackgroundSelected();
    void WhiteSelected();
    void BlackSelected();
    void ColorHistorySelected();
    void EyeDropperColorSelected(QRgb color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The host's foreground and background colours, and its conversion in the dialog.
    void takeContext(const ControlContext& context) override;

private:
    // Shows the colour on the swatch and reports it as one edit.
    void pick(const VTColor& color);
    void refreshHistoryIcons();
    void endEyedropper(bool keep, const QPoint& globalPos);

    int m_key;
    QLabel* m_label;
    ColorControlSwatch* m_swatch;
    QToolButton* m_menuButton;
    std::vector<QAction*> m_historyActions;
    VTColor m_foreground;
    VTColor m_background;
    VTColor m_white;
    VTColor m_black;
    QMenu* m_menu = nullptr;
    bool m_eyedropperActive = false;
    bool m_withEyedropper;
    VTColor m_beforeEyedropper;
};

// The 16 × 16 menu icon of a colour: a black ring, a white ring, the colour inside.
QIcon colorIcon(const VTColor& color);

// The colour of one screen pixel at a global position, or an invalid colour when the
// screen cannot be read there (under Wayland only our own windows can be).
QColor screenPixel(const QPoint& globalPos);

} // namespace lustrane

Q_DECLARE_METATYPE(lustrane::VTColor)
