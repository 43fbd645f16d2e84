/*
 * Declares an editor for one gradient parameter, identified by a single key. The control owns the
 * gradient itself, while two maps index the stop items, one map for colours and one for opacities.
 * Item events such as moves, selection, removal and requests for new stops arrive at private
 * slots, as do the slider and colour edits. Values pushed from outside come in through
 * SetValueWithKey.
 */
#pragma once

#include "filter/values/ColorGradient.h"
#include "ui/controls/widgets/GradientStopItems.h"
#include "ui/controls/widgets/ParameterControl.h"

#include <QMap>

#include <memory>

class QGraphicsScene;
class QGraphicsView;
class QPushButton;

namespace lustrane {

class ColorControl;
class IntSliderControl;

// A gradient parameter edited stop by stop on a strip: opacity stops above a preview,
// colour stops below it, a midpoint marker after each stop, and a smoothness.
class ColorGradientControl : public ParameterControl {
    Q_OBJECT

public:
    explicit ColorGradientControl(int key);
    ~ColorGradientControl() override;

    QVector<int> GetKeys() override { return {m_key}; }

    // Dereferences m_model unchecked, so a model must exist when this is called. The caller gets
    // the live gradient, not a copy, and the reference dangles once m_model is replaced or the
    // control is destroyed.
    const ColorGradient& model() const { return *m_model; }
    QGraphicsView* view() const { return m_view; }
    QGraphicsScene* scene() const { return m_scene; }
    IntSliderControl* smoothnessSlider() const { return m_smoothSlider; }
    IntSliderControl* opacitySlider() const { return m_opacitySlider; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    ColorControl* colorControl() const { return m_colorControl; }
    ColorGradientItem* preview() const { return m_preview; }
    // Null until a stop is selected, so callers have to test it.
    GradientStopItem* selectedStop() const { return m_selectedStop; }
    const QMap<fixdec, ColorStopItem*>& colorItems() const { return m_colorItems; }
    const QMap<fixdec, OpacityStopItem*>& opacityItems() const { return m_opacityItems; }

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;

private slots:
    // Both positions are passed because a QMap entry cannot change its key in place: moving a stop
    // takes the old key to find it and the new one to store it.
    void ColorItemPositionChanged(fixdec oldPos, fixdec newPos);
    void OpacityItemPositionChanged(fixdec oldPos, fixdec newPos);
    void ItemPositionChanged(StopType type, fixdec oldPos, fixdec newPos);
    // Takes the stop itself, since midpoints have no map of their own in which an old position
    // could be looked up.
    void HalfStopItemPositionChanged(GradientStopItem* stop, fixdec newPos);
    void onSliderSmoothChanged(int key, QVariant value);
    void onSliderOpacChanged(int key, QVariant value);
    void ColorChanged(VTColor color);
    void onBtnOpacDeleteClick();
    void onStopChangeRequested(GradientStopItem* item);
    void onStopSelected(GradientStopItem* item);
    void onStopValueChanged();
    void onPulledOff(GradientStopItem* item, bool state);
    void onStopRemoved(GradientStopItem* item);
    void onSendUpdate();
    void onOpacityChanged(fixdec val);
    void onNewOpacityStopRequest(QPointF xPos);
    void onNewColorStopRequest(QPointF xPos);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildStrip();
    void clearStrip();
    void setItemsEnabled(bool enabled);
    ColorStopItem* createColorStopItem(const VTColor& color, fixdec location, fixdec midpoint);
    OpacityStopItem* createOpacityStopItem(fixdec opacity, fixdec location, fixdec midpoint);
    void connectStop(GradientStopItem* stop, fixdec midpoint);
    void layoutColorMidpoints();
    void layoutOpacityMidpoints();
    void layoutMidpoints(StopType type);
    void newStop(StopType type, QPointF xPos);
    void removeStop(GradientStopItem* item);
    void disableEditors();
    void repaintPreview();
    // The gradient as its parameter text.
    QString valueText() const;
    void emitValue();
    // The value and the end of the gesture.
    void publish();

    int m_key;
    std::unique_ptr<ColorGradient> m_model;
    IntSliderControl* m_smoothSlider = nullptr;
    QGraphicsView* m_view = nullptr;
    QGraphicsScene* m_scene = nullptr;
    IntSliderControl* m_opacitySlider = nullptr;
    QPushButton* m_deleteButton = nullptr;
    ColorControl* m_colorControl = nullptr;
    StopBackgroundItem* m_opacityArea = nullptr;
    StopBackgroundItem* m_colorArea = nullptr;
    ColorGradientItem* m_preview = nullptr;
    // QMap keeps its keys sorted and unique, so a walk goes in ascending order and one key holds
    // one item. Colour and opacity stops may share a key because their maps are separate.
    QMap<fixdec, ColorStopItem*> m_colorItems;
    QMap<fixdec, OpacityStopItem*> m_opacityItems;
    // Points at an item that a rebuild or a removal destroys, so it must be reset along with that
    // item.
    GradientStopItem* m_selectedStop = nullptr;
    // What the last selected stop of each kind gave new stops: values, not the items, which a
    // rebuild or a removal destroys.
    bool m_haveLastColor = false;
    VTColor m_lastColor;
    bool m_haveLastOpacity = false;
    fixdec m_lastOpacity = 65536;
};

} // namespace lustrane
