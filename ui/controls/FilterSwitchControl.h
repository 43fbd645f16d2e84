#pragma once

#include "ui/controls/widgets/ElidingLabel.h"
#include "ui/controls/widgets/ParameterControl.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSize>

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPropertyAnimation;

namespace lustrane {

// The effects the popup offers, in their two groups, as the registry has them.
std::vector<int> shapeEffectCodes();
std::vector<int> textureEffectCodes();
// An effect's display name (from the current filter) and its 50 × 50 icon (null for a code
// without one).
void effectNameAndIcon(const GeneralFilter* general, int code, QString& name, QPixmap& icon);
// The icon resource of an effect code, or an empty text.
QString effectIconPath(int code);

// The frameless list of effect icons, "Shape" and "Texture", that the switcher opens.
class FilterSwitchPopup : public QDialog {
    Q_OBJECT
public:
    explicit FilterSwitchPopup(QWidget* parent);

    // Builds on the first call, then shows the popup below (or above, or left of) the button.
    void showAt(const QPoint& buttonTopLeft, const QPoint& buttonBottomRight);
    bool isShown() const { return m_visible; }
    // Milliseconds since the popup was last hidden or closed (since construction before).
    qint64 msSinceHidden() const { return m_hiddenAt.elapsed() + m_hiddenAge; }
    // Makes the last hide count as ms older; lets a test pass the reopen guard at once.
    void ageHide(qint64 ms) { m_hiddenAge += ms; }
    const std::vector<QListWidget*>& lists() const { return m_lists; }
    // The effects' names, and the picture's mode that rules some of them out.
    void setContext(const ControlContext& context) { m_context = context; }

signals:
    void FilterChanged(int p_NewFilterID);
    void FilterModeChanged(int p_CurrentFilterMode);

public slots:
    void OnItemClicked(QListWidgetItem* item);
    void OnShowHideAnimationFinished();
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addGroup(const QString& title, const std::vector<int>& codes, int widestName, int tallestName);
    void restartHiddenClock();

    bool m_built = false;
    ControlContext m_context;
    QSize m_iconSize;
    std::vector<QListWidget*> m_lists;
    std::shared_ptr<QPropertyAnimation> m_fade;
    bool m_visible = false;
    QElapsedTimer m_hiddenAt;
    qint64 m_hiddenAge = 0;
    bool m_filterInstalled = false;
};

// The control that chooses the current effect ('FiMO'): the effect's icon and name on a
// rounded button whose press opens the popup.
class FilterSwitchControl : public ParameterControl {
    Q_OBJECT
    Q_PROPERTY(int alpha READ alpha WRITE setAlpha)
public:
    FilterSwitchControl(int key, const QString& label, const QString& toolTip);

    QVector<int> GetKeys() override { return {m_key}; }
    int currentEffect() const { return m_currentEffect; }
    FilterSwitchPopup* popup() const { return m_popup; }
    QWidget* button() const { return m_button; }
    ElidingLabel* nameLabel() const { return m_nameLabel; }
    QLabel* iconLabel() const { return m_iconLabel; }
    int alpha() const { return m_alpha; }
    void setAlpha(int alpha);

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;

protected slots:
    void OnChangeFilterModeClicked();
    void OnFilterModeChanged(int p_NewFilterMode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void takeContext(const ControlContext& context) override;

private:
    void showEffect(int code);

    int m_key;
    QWidget* m_button;
    QLabel* m_iconLabel;
    ElidingLabel* m_nameLabel;
    QLabel* m_handleLabel;
    int m_currentEffect;
    FilterSwitchPopup* m_popup;
    int m_alpha = 255;
};

} // namespace lustrane
