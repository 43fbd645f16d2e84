/*
 * Edits a colour gradient on a strip with opacity stops above a preview and colour stops below it.
 * The ColorGradient model holds the data, the scene items show it, and two maps find each stop
 * item by its location; edits have to keep the three in step. Signals from the items and from the
 * slider, colour and delete editors arrive in slots that change the model, repaint the preview and
 * send the gradient as text. Running changes send the value alone, while finished gestures add an
 * undo step. The strip is first built by SetValueWithKey, not by the constructor.
 */
#include "ui/controls/ColorGradientControl.h"

#include "filter/ParameterRegistry.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/VTColorQt.h"

#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
// Turns a percentage into a fixed-point number in which 65536 is 100 %, rounded to nearest: 50
// gives 32768, and 33 gives 21626.88, hence 21627.
fixdec percentToFixdec(double p) {
    return fixdec(std::floor(p / 100.0 * 65536.0 + 0.5));
}
// The way back is not rounded: 21627 gives about 33.0002, so an integer percentage has to be
// rounded out of it.
double fixdecToPercent(fixdec f) {
    return f / 65536.0 * 100.0;
}
// A gradient text has both parts; a record cut short reads as an empty gradient.
bool gradientTextReadable(const QString& text, const ColorGradientRecord& record) {
    return !text.trimmed().isEmpty() && record.colorStopCount > 0 && record.opacityStopCount > 0;
}
} // namespace

ColorGradientControl::ColorGradientControl(int key) : m_key(key), m_model(std::make_unique<ColorGradient>()) {
    ColorGradientRecord record;
    record.fromString(parameterDefault(key).toString());
    // A default that lacks either kind of stop is ignored, and the model stays as ColorGradient's
    // own constructor made it.
    if (record.colorStopCount > 0 && record.opacityStopCount > 0)
        m_model->fromRecord(record);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(tr("Gradient"), this);
    outer->addWidget(group);
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(8, 8, 8, 8);

    // The inner controls carry the key -1, and the slots here ignore it; the value goes out under
    // m_key from emitValue().
    m_smoothSlider = new IntSliderControl(
        -1, tr("Smoothness"), tr("Smooths transitions in the gradient to remove banding"), 0, 100, 0);
    m_smoothSlider->setDefaultValue(fixdecToPercent(m_model->smoothness));
    connect(m_smoothSlider, &ParameterControl::ValueChanged, this,
            &ColorGradientControl::onSliderSmoothChanged);
    // One undo step per slider gesture, not one per value the slider passes.
    connect(m_smoothSlider, &SliderControl::AddUndoStep, this, &ColorGradientControl::AddUndoStep);
    box->addWidget(m_smoothSlider);

    // As a child of this control the scene outlives the members, m_model included, because QObject
    // deletes children after the members are gone. The destructor therefore has to empty the scene
    // itself.
    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, group);
    m_view->setFixedSize(260, 55);
    m_view->setStyleSheet(QStringLiteral("QGraphicsView { border-style: none; background: transparent;}"));
    box->addWidget(m_view);

    auto* grid = new QGridLayout;
    m_opacitySlider = new IntSliderControl(-1, tr("Opacity"),
                                           tr("Changes the opacity of the selected opacity stop"), 0, 100, 0);
    m_opacitySlider->setDefaultValue(100);
    connect(m_opacitySlider, &ParameterControl::ValueChanged, this,
            &ColorGradientControl::onSliderOpacChanged);
    connect(m_opacitySlider, &SliderControl::AddUndoStep, this, &ColorGradientControl::AddUndoStep);
    m_deleteButton = new QPushButton(tr("Delete"), group);
    connect(m_deleteButton, &QPushButton::clicked, this, &ColorGradientControl::onBtnOpacDeleteClick);
    m_colorControl = new ColorControl(-1, tr("Color"), QString(), true);
    // The typed valueChanged is used, so no text needs parsing. The colour control's own
    // AddUndoStep is left unconnected because ColorChanged publishes an undo step itself;
    // connecting both would record two for one pick.
    connect(m_colorControl, &ColorControl::valueChanged, this, &ColorGradientControl::ColorChanged);
    grid->addWidget(m_opacitySlider, 0, 0);
    grid->addWidget(m_deleteButton, 0, 1);
    grid->addWidget(m_colorControl, 1, 0);
    box->addLayout(grid);
    disableEditors();
}

ColorGradientControl::~ColorGradientControl() {
    // The items point at the model: they go first.
    const QList<QGraphicsItem*> items = m_scene->items();
    for (QGraphicsItem* item : items) {
        m_scene->removeItem(item);
        delete item;
    }
}

// The state without a selected stop; onStopSelected enables the editors that fit the stop's kind.
void ColorGradientControl::disableEditors() {
    m_opacitySlider->setEnabled(false);
    m_deleteButton->setEnabled(false);
    m_colorControl->setEnabled(false);
}

void ColorGradientControl::SetValueWithKey(int key, QVariant value) {
    // A value that is not a string is dropped without a report; a string that makes no gradient is
    // reported further down.
    if (key != m_key || value.userType() != QMetaType::QString)
        return;
    const QString text = value.toString();
    ColorGradientRecord record;
    record.fromString(text);
    // The window may push the value just published straight back, while the press that
    // made a new stop still drags it: that value is already on the strip.
    if (m_scene->items().size() > 0 && text == valueText())
        return;
    if (gradientTextReadable(text, record)) {
        // The model is refilled in place here and assigned to in the other branch, never exchanged
        // for a new object: the scene items keep the raw pointer from m_model.get().
        m_model->fromRecord(record);
    } else {
        reportUnreadable(key, value);
        *m_model = ColorGradient();
    }
    disableEditors();
    m_opacitySlider->SetValue(100);
    rebuildStrip();
    // The items were just created, so they have to be given the control's present enabled state.
    setItemsEnabled(isEnabled());
}

void ColorGradientControl::changeEvent(QEvent* event) {
    // Scene items are not child widgets, so the enabled state does not reach them by itself.
    if (event->type() == QEvent::EnabledChange)
        setItemsEnabled(isEnabled());
    ParameterControl::changeEvent(event);
}

void ColorGradientControl::setItemsEnabled(bool enabled) {
    for (QGraphicsItem* item : m_scene->items())
        item->setEnabled(enabled);
}

void ColorGradientControl::clearStrip() {
    // Items may be inside their own event handler (a release that published a value the
    // window pushed straight back), so QObjects go by deleteLater.
    const QList<QGraphicsItem*> items = m_scene->items();
    for (QGraphicsItem* item : items) {
        m_scene->removeItem(item);
        if (auto* object = dynamic_cast<QGraphicsObject*>(item)) {
            // The object lives on until the event loop deletes it. Disconnected, it can no longer
            // report a location of the old gradient to this control.
            object->disconnect(this);
            object->deleteLater();
        } else {
            delete item;
        }
    }
    // These maps and pointers do not own the items and would dangle after the loop.
    m_colorItems.clear();
    m_opacityItems.clear();
    m_selectedStop = nullptr;
    m_preview = nullptr;
    m_opacityArea = m_colorArea = nullptr;
}

void ColorGradientControl::rebuildStrip() {
    m_smoothSlider->SetValue(fixdecToPercent(m_model->smoothness));
    // The old items go before the new ones are added, since clearStrip() removes everything in the
    // scene. The click areas lie at depth -2, midpoint markers at -1, the preview at the default 0
    // and stops from 0 upwards, so a stop is hit before its marker or the area behind it.
    clearStrip();
    m_opacityArea = new StopBackgroundItem;
    m_opacityArea->setPos(0, 0);
    m_opacityArea->setZValue(-2);
    m_opacityArea->setToolTip(
        tr("Drag stops in this area to specify gradient opacity or click to add new stop"));
    connect(m_opacityArea, &StopBackgroundItem::NewStopRequest, this,
            &ColorGradientControl::onNewOpacityStopRequest);
    m_scene->addItem(m_opacityArea);
    m_colorArea = new StopBackgroundItem;
    m_colorArea->setPos(0, 37);
    m_colorArea->setZValue(-2);
    m_colorArea->setToolTip(tr("Drag stops in this area to specify gradient color or click to add new stop"));
    connect(m_colorArea, &StopBackgroundItem::NewStopRequest, this,
            &ColorGradientControl::onNewColorStopRequest);
    m_scene->addItem(m_colorArea);
    m_preview = new ColorGradientItem(m_model.get());
    m_preview->setPos(5, 16);
    m_scene->addItem(m_preview);
    repaintPreview();
    // The stops are already in the model here, which the markers need in order to find the next
    // stop.
    for (const auto& [location, stop] : m_model->opacityStops())
        m_opacityItems[location] = createOpacityStopItem(stop.opacity, location, stop.midpoint);
    for (const auto& [location, stop] : m_model->colorStops())
        m_colorItems[location] = createColorStopItem(stop.color, location, stop.midpoint);
}

// Wires what both kinds of stop have in common and adds the stop with its midpoint marker to the
// scene. The stop must already have its location, and the model its entries, because the marker is
// placed between this location and the next one.
void ColorGradientControl::connectStop(GradientStopItem* stop, fixdec midpoint) {
    connect(stop, &GradientStopItem::StopSelected, this, &ColorGradientControl::onStopSelected);
    connect(stop, &GradientStopItem::ValueChanged, this, &ColorGradientControl::onStopValueChanged);
    connect(stop, &GradientStopItem::PulledOff, this, &ColorGradientControl::onPulledOff);
    connect(stop, &GradientStopItem::StopRemoved, this, &ColorGradientControl::onStopRemoved);
    connect(stop, &GradientStopItem::SendUpdate, this, &ColorGradientControl::onSendUpdate);
    m_scene->addItem(stop);
    auto* marker = new HalfStopItem(stop, stop->stopType(), m_model.get(), midpoint);
    stop->setMarker(marker);
    marker->setZValue(-1);
    marker->setPos(strip::markerX(stop->location(), marker->nextStopLocation(), midpoint), marker->stripY());
    connect(marker, &HalfStopItem::PositionChanged, this, &ColorGradientControl::HalfStopItemPositionChanged);
    connect(marker, &HalfStopItem::SendUpdate, this, &ColorGradientControl::onSendUpdate);
    m_scene->addItem(marker);
}

ColorStopItem* ColorGradientControl::createColorStopItem(const VTColor& color, fixdec location,
                                                         fixdec midpoint) {
    auto* stop = new ColorStopItem(color, m_model.get());
    stop->setLocation(location);
    stop->setPos(strip::stopX(location), stop->stripY());
    // Gives a depth from 0 to 1 along the strip, so where two stops overlap the one further right
    // lies on top: a stop at 32768 gets 0.5.
    stop->setZValue(location / 65536.0);
    connect(stop, &GradientStopItem::PositionChanged, this, &ColorGradientControl::ColorItemPositionChanged);
    // Only colour stops ask for the dialog; an opacity stop has OpacityChanged connected in its
    // place.
    connect(stop, &GradientStopItem::StopChangeRequested, this, &ColorGradientControl::onStopChangeRequested);
    connectStop(stop, midpoint);
    return stop;
}

OpacityStopItem* ColorGradientControl::createOpacityStopItem(fixdec opacity, fixdec location,
                                                             fixdec midpoint) {
    auto* stop = new OpacityStopItem(opacity, m_model.get());
    stop->setLocation(location);
    stop->setPos(strip::stopX(location), stop->stripY());
    stop->setZValue(location / 65536.0);
    connect(stop, &GradientStopItem::PositionChanged, this,
            &ColorGradientControl::OpacityItemPositionChanged);
    connect(stop, &GradientStopItem::OpacityChanged, this, &ColorGradientControl::onOpacityChanged);
    connectStop(stop, midpoint);
    return stop;
}

void ColorGradientControl::layoutMidpoints(StopType type) {
    auto place = [this, type](GradientStopItem* stop) {
        HalfStopItem* marker = stop->marker();
        if (!marker)
            return;
        // The marker belongs to the stretch from its stop to the next stop in the model, or to the
        // end of the strip. With stops at 0, 16384 and 65536, the first gets 16384 as its next and
        // the other two get 65536. upper_bound looks for a strictly greater location, so a stop
        // never finds itself, and a stop pulled off the strip is passed over by its neighbours.
        fixdec next = 65536;
        if (type == StopType::Color) {
            auto it = m_model->colorStops().upper_bound(stop->location());
            if (it != m_model->colorStops().end())
                next = it->first;
        } else {
            auto it = m_model->opacityStops().upper_bound(stop->location());
            if (it != m_model->opacityStops().end())
                next = it->first;
        }
        marker->setPos(strip::markerX(stop->location(), next, marker->midpoint()), marker->stripY());
        marker->update();
    };
    if (type == StopType::Color)
        for (ColorStopItem* stop : m_colorItems)
            place(stop);
    else
        for (OpacityStopItem* stop : m_opacityItems)
            place(stop);
}

void ColorGradientControl::layoutColorMidpoints() {
    layoutMidpoints(StopType::Color);
}

void ColorGradientControl::layoutOpacityMidpoints() {
    layoutMidpoints(StopType::Opacity);
}

void ColorGradientControl::repaintPreview() {
    // The preview is null until the strip has been built.
    if (m_preview)
        m_preview->invalidate();
}

QString ColorGradientControl::valueText() const {
    // Written afresh from the model each time. SetValueWithKey compares this same text with a
    // pushed one to recognise its own value coming back.
    ColorGradientRecord record;
    m_model->toRecord(record);
    return record.toString();
}

void ColorGradientControl::emitValue() {
    // Sends the value without an undo step, for changes that are still running or whose undo step
    // is signalled separately.
    emit ValueChanged(m_key, QVariant(valueText()));
}

void ColorGradientControl::publish() {
    // The value goes first, so the undo step finds it already delivered.
    emitValue();
    emit AddUndoStep();
}

void ColorGradientControl::newStop(StopType type, QPointF xPos) {
    // The click's x becomes a location, which serves as the key in both the model and the item
    // map.
    const fixdec location = strip::locationOfX(xPos.x());
    GradientStopItem* stop = nullptr;
    if (type == StopType::Color) {
        // The value holds 25 stops of a kind: a click for a 26th is refused.
        if (!m_model->colorStops().count(location) &&
            m_model->colorStops().size() >= ColorGradient::kMaxStops)
            return;
        const VTColor color = m_haveLastColor ? m_lastColor : VTColor::fromRgb(255, 255, 255);
        // A click exactly on an occupied location replaces that stop, which is why the limit above
        // does not count it. The old stop must go before the new entry is set: removeStop() erases
        // the model's entry at this location and would otherwise erase the new one.
        if (ColorStopItem* old = m_colorItems.value(location))
            removeStop(old);
        // The entry precedes the item, whose marker looks up the next stop in the model. The
        // midpoint 32768 is halfway.
        m_model->setColorStop(location, ColorStopValue{color, 32768});
        auto* item = createColorStopItem(color, location, 32768);
        m_colorItems[location] = item;
        stop = item;
        // The stop to the left now ends at the new one, so its marker has to move too.
        layoutColorMidpoints();
    } else {
        if (!m_model->opacityStops().count(location) &&
            m_model->opacityStops().size() >= ColorGradient::kMaxStops)
            return;
        // A new stop takes the last opacity selected or set, or full opacity (65536) if there has
        // been none.
        const fixdec opacity = m_haveLastOpacity ? m_lastOpacity : 65536;
        if (OpacityStopItem* old = m_opacityItems.value(location))
            removeStop(old);
        m_model->setOpacityStop(location, OpacityStopValue{opacity, 32768});
        auto* item = createOpacityStopItem(opacity, location, 32768);
        m_opacityItems[location] = item;
        stop = item;
        layoutOpacityMidpoints();
    }
    stop->setEnabled(isEnabled());
    if (!stop->isSelected()) {
        m_scene->clearSelection();
        stop->setSelected(true);
    }
    // Puts the new stop in the state of one that has just been pressed, so the rest of the same
    // mouse gesture drags it. Emitting StopSelected for it runs onStopSelected, which fills and
    // enables the editors.
    stop->setPressed(true);
    emit stop->StopSelected(stop);
    stop->beginDrag(xPos);
    // The new stop is shown at once; the release of the same press (moved or not) records
    // the one undo step of the gesture.
    stop->setMoved(true);
    repaintPreview();
    emitValue();
}

void ColorGradientControl::onNewColorStopRequest(QPointF xPos) {
    newStop(StopType::Color, xPos);
}

void ColorGradientControl::onNewOpacityStopRequest(QPointF xPos) {
    newStop(StopType::Opacity, xPos);
}

void ColorGradientControl::onStopSelected(GradientStopItem* item) {
    m_selectedStop = item;
    if (item->stopType() == StopType::Color) {
        // The cast relies on stopType() matching the item's class, as do the other casts in these
        // slots.
        auto* stop = static_cast<ColorStopItem*>(item);
        m_opacitySlider->setEnabled(false);
        m_deleteButton->setEnabled(true);
        m_colorControl->setEnabled(true);
        m_colorControl->setColor(stop->color());
        // Remembered so that the next new colour stop starts with this colour, even after the
        // selection is gone.
        m_haveLastColor = true;
        m_lastColor = stop->color();
    } else {
        auto* stop = static_cast<OpacityStopItem*>(item);
        m_colorControl->setEnabled(false);
        m_opacitySlider->setEnabled(true);
        m_deleteButton->setEnabled(true);
        m_opacitySlider->SetValue(fixdecToPercent(stop->opacity()));
        m_haveLastOpacity = true;
        m_lastOpacity = stop->opacity();
    }
    // Redraws all items, so the stop that was selected before also changes its look.
    for (QGraphicsItem* i : m_scene->items())
        i->update();
}

void ColorGradientControl::ColorItemPositionChanged(fixdec oldPos, fixdec newPos) {
    ItemPositionChanged(StopType::Color, oldPos, newPos);
}

void ColorGradientControl::OpacityItemPositionChanged(fixdec oldPos, fixdec newPos) {
    ItemPositionChanged(StopType::Opacity, oldPos, newPos);
}

void ColorGradientControl::ItemPositionChanged(StopType type, fixdec oldPos, fixdec newPos) {
    if (oldPos == newPos)
        return;
    if (type == StopType::Color) {
        ColorStopItem* item = m_colorItems.value(oldPos);
        if (!item)
            return;
        // Another stop already sits there. The dragged one is flagged and keeps its entry under
        // oldPos in both map and model, so two stops never share a key and the other stop is not
        // overwritten.
        if (m_colorItems.contains(newPos)) {
            item->setCollision(true);
            return;
        }
        item->setCollision(false);
        m_colorItems.remove(oldPos);
        m_colorItems[newPos] = item;
        auto found = m_model->colorStops().find(oldPos);
        if (found != m_model->colorStops().end()) {
            // Copied before the removal, which ends the life of the entry that found points to. A
            // stop that is pulled off has no entry in the model, and then only the map follows it.
            const ColorStopValue v{found->second.color, found->second.midpoint};
            m_model->removeColorStop(oldPos);
            m_model->setColorStop(newPos, v);
        }
    } else {
        OpacityStopItem* item = m_opacityItems.value(oldPos);
        if (!item)
            return;
        if (m_opacityItems.contains(newPos)) {
            item->setCollision(true);
            return;
        }
        item->setCollision(false);
        m_opacityItems.remove(oldPos);
        m_opacityItems[newPos] = item;
        auto found = m_model->opacityStops().find(oldPos);
        if (found != m_model->opacityStops().end()) {
            const OpacityStopValue v{found->second.opacity, found->second.midpoint};
            m_model->removeOpacityStop(oldPos);
            m_model->setOpacityStop(newPos, v);
        }
    }
    // A move changes the stretch of the stop and of its left neighbours, old and new, so the whole
    // row is laid out again.
    layoutMidpoints(type);
    repaintPreview();
}

void ColorGradientControl::onPulledOff(GradientStopItem* item, bool state) {
    const fixdec location = item->location();
    // While a stop is pulled off, the model no longer has its midpoint; the marker still does and
    // supplies it when the stop returns.
    const fixdec midpoint = item->marker() ? item->marker()->midpoint() : 32768;
    if (item->stopType() == StopType::Color) {
        // Only the model loses the stop. Its item and map entry stay, so the same drag can bring
        // it back, and the preview meanwhile shows the gradient without it.
        if (state)
            m_model->removeColorStop(location);
        else
            m_model->setColorStop(location,
                                  ColorStopValue{static_cast<ColorStopItem*>(item)->color(), midpoint});
    } else {
        if (state)
            m_model->removeOpacityStop(location);
        else
            m_model->setOpacityStop(
                location, OpacityStopValue{static_cast<OpacityStopItem*>(item)->opacity(), midpoint});
    }
    layoutMidpoints(item->stopType());
    repaintPreview();
}

void ColorGradientControl::removeStop(GradientStopItem* item) {
    // Takes a stop out of model, map and scene without repainting or sending a value; that is left
    // to the caller, because newStop() also uses this in the middle of a replacement.
    const fixdec location = item->location();
    if (item->stopType() == StopType::Color) {
        m_model->removeColorStop(location);
        m_colorItems.remove(location);
    } else {
        m_model->removeOpacityStop(location);
        m_opacityItems.remove(location);
    }
    if (HalfStopItem* marker = item->marker()) {
        m_scene->removeItem(marker);
        marker->disconnect(this);
        marker->deleteLater();
    }
    m_scene->removeItem(item);
    item->disconnect(this);
    // The call may come from one of the item's own signals, so it must not be deleted on the spot.
    // It also stays valid for the stopType() call at the end, since deletion waits for the event
    // loop.
    item->deleteLater();
    if (m_selectedStop == item)
        m_selectedStop = nullptr;
    layoutMidpoints(item->stopType());
}

void ColorGradientControl::onStopRemoved(GradientStopItem* item) {
    removeStop(item);
    // Cleared even if another stop was selected, to match the editors that are disabled next.
    m_selectedStop = nullptr;
    disableEditors();
    repaintPreview();
    publish();
}

void ColorGradientControl::onBtnOpacDeleteClick() {
    // The button refuses the stop at location 0, of either kind, and does nothing without a
    // selection.
    if (!m_selectedStop || m_selectedStop->location() == 0)
        return;
    onStopRemoved(m_selectedStop);
}

void ColorGradientControl::HalfStopItemPositionChanged(GradientStopItem* stop, fixdec newPos) {
    const fixdec location = stop->location();
    if (stop->stopType() == StopType::Color) {
        // Replaces the entry with the same colour and the new midpoint. A stop missing from the
        // model is not put back by moving its marker. The text is not sent here; the marker's
        // SendUpdate signal does that through publish().
        auto found = m_model->colorStops().find(location);
        if (found != m_model->colorStops().end())
            m_model->setColorStop(location, ColorStopValue{found->second.color, newPos});
    } else {
        auto found = m_model->opacityStops().find(location);
        if (found != m_model->opacityStops().end())
            m_model->setOpacityStop(location, OpacityStopValue{found->second.opacity, newPos});
    }
    repaintPreview();
}

void ColorGradientControl::onSliderOpacChanged(int, QVariant value) {
    // The slider edits whatever is selected, so a change that arrives without a selected opacity
    // stop has no target.
    if (!m_selectedStop || m_selectedStop->stopType() != StopType::Opacity)
        return;
    int v = 0;
    if (value.userType() != QMetaType::Int || !readPushedInt(value, v))
        return;
    auto* stop = static_cast<OpacityStopItem*>(m_selectedStop);
    // 75 becomes 49152; results outside 0 to 65536 are cut to the nearer end.
    const fixdec opacity = std::min(std::max(percentToFixdec(v), 0), 65536);
    stop->setOpacity(opacity);
    m_lastOpacity = opacity;
    // The item takes the opacity in any case, but the model only if it holds the stop: one that is
    // pulled off must not return through the slider.
    auto found = m_model->opacityStops().find(stop->location());
    if (found != m_model->opacityStops().end())
        m_model->setOpacityStop(stop->location(), OpacityStopValue{opacity, found->second.midpoint});
    stop->update();
    // Emitted on the stop's behalf; onStopValueChanged answers by repainting the preview.
    emit stop->ValueChanged();
    // No undo step here: the slider's own AddUndoStep is passed on once per gesture.
    emitValue();
}

void ColorGradientControl::ColorChanged(VTColor color) {
    // Selecting a stop fills the colour control through setColor(), which does not emit
    // valueChanged, so only real picks arrive here.
    if (!m_selectedStop || m_selectedStop->stopType() != StopType::Color)
        return;
    auto* stop = static_cast<ColorStopItem*>(m_selectedStop);
    stop->setColor(color);
    m_lastColor = color;
    auto found = m_model->colorStops().find(stop->location());
    if (found != m_model->colorStops().end())
        m_model->setColorStop(stop->location(), ColorStopValue{color, found->second.midpoint});
    stop->update();
    emit stop->ValueChanged();
    // A pick is a finished edit, so its value and undo step go out together.
    publish();
}

void ColorGradientControl::onStopChangeRequested(GradientStopItem* item) {
    if (item->stopType() == StopType::Color)
        m_colorControl->swatch()->openColorDialog();
}

void ColorGradientControl::onStopValueChanged() {
    repaintPreview();
}

void ColorGradientControl::onSendUpdate() {
    // Stops and markers signal here when their change is to be recorded, which adds the undo step
    // that emitValue() leaves out.
    publish();
}

void ColorGradientControl::onOpacityChanged(fixdec val) {
    // The stop has changed its own opacity: it is remembered for the next new stop, and the slider
    // follows.
    m_lastOpacity = val;
    m_opacitySlider->SetValue(fixdecToPercent(val));
}

void ColorGradientControl::onSliderSmoothChanged(int, QVariant value) {
    if (value.userType() != QMetaType::Int)
        return;
    // Stored as a fraction of 65536, so 40 % becomes 26214. The undo step comes from the slider's
    // own signal, as with the opacity.
    m_model->smoothness = percentToFixdec(value.toInt());
    repaintPreview();
    emitValue();
}

} // namespace lustrane
