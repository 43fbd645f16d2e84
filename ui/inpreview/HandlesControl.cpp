/*
 * Ties the handles and the body drag of a control to its effect being current, leaving the shape
 * and the drag rules to derived classes.
 */
#include "ui/inpreview/HandlesControl.h"

#include "ui/inpreview/InPreviewGrabPoint.h"

namespace lustrane {

HandlesControl::HandlesControl(QObject* window, int effect)
    : InPreviewParameterControl(window), m_activateHelper(window, effect, this), m_effect(effect),
      m_dragHandler(&m_activateHelper, this, this) {}

InPreviewGrabPoint* HandlesControl::addHandle(int id) {
    auto* point = new InPreviewGrabPoint(id, window, m_effect, this);
    // Adopting gives the base class ownership; the set below only serves lookup by id and showing
    // or hiding.
    adoptGrabPoint(point);
    m_handles.add(point);
    return point;
}

void HandlesControl::showHandles(bool on) {
    if (on)
        m_handles.showAll();
    else
        m_handles.hideAll();
}

QVariant HandlesControl::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemVisibleHasChanged) {
        const bool on = value.toBool() && m_activateHelper.isActive();
        setAcceptHoverEvents(on);
        QGraphicsItem::setEnabled(on);
        // Handles created since the last showing join the scene before they are made visible.
        if (on)
            addGrabPointsToScene();
        showHandles(on);
    }
    return InPreviewParameterControl::itemChange(change, value);
}

} // namespace lustrane
