#pragma once

#include "filter/ParameterMap.h"
#include "ui/preview/SettingSnapshot.h"

#include <QList>
#include <QObject>
#include <QUndoStack>

namespace lustrane {

class GeneralFilter;
class IHostAdapter;

// The setting being edited: the filter service's current map, whether it was modified
// since it was loaded, and the steps undo walks back through. Every edit a control
// reports lands here and goes out once, by changed(); pushToControls() is the way back,
// from the map into every control. Renders take the setting as snapshot(), never the
// live map; the images' own settings are the batch's to write (imageSettingDue()).
class ParameterSession : public QObject {
    Q_OBJECT
public:
    // The host is the batch's to write to; the session keeps to the setting.
    ParameterSession(GeneralFilter* general, IHostAdapter* host, QObject* parent = nullptr);
    ~ParameterSession() override;

    ParameterMap& map();
    // The setting as it is now, never changed later; the same one until the setting changes,
    // and each newer one has a higher version.
    SettingSnapshotPtr snapshot();
    bool isModified();
    // 'SEmo' in the map and the filter's own mark for the map's effect.
    void setModified(bool modified);
    // The scaling mode follows the unit the current effect's sizes are in (most of them, when
    // they differ), so the radio, the sliders and the render say the same. True when it moved.
    bool alignScalingMode();
    // Another effect was chosen: the map takes the name, category and marks of the setting
    // the filter keeps for that effect (each effect remembers its own).
    void nameAfterEffect(int code);
    // Set while pushToControls() runs: the controls' echoes are no edits.
    bool copying() const { return m_copying; }

    // The recorded steps, oldest first; how many of them lie undone (-1 before the first).
    QList<ParameterMap> steps() const;
    int stepsUndone() const;
    int stepCount() const;

public slots:
    void change(int key, const QVariant& value);
    void pushToControls();
    // Records the map as the newest step unless it equals the current one.
    void addStep();
    void undo();
    void redo();
    // The current image's setting is due with the host (OK, a new preset name): tells the
    // batch, which writes it.
    void storeForCurrentImage();

signals:
    // One edit, after the map holds it (during pushToControls() the map is left alone).
    void changed(int key, const QVariant& value);
    void pushed(int key, const QVariant& value);
    // The first edit of a loaded setting: it is no longer the preset it was.
    void presetLeft();
    // What the title shows may have changed.
    void titleChanged();
    // An undo or redo put a step back, its modified flag included.
    void stepRestored(const ParameterMap& step, bool modified);
    void undone();
    void redone();
    void imageSettingDue(const lustrane::ParameterMap& setting);

private:
    class Step;
    const ParameterMap& currentStep() const;
    // Takes a copy: loading the step may change the stack.
    void restore(ParameterMap step);

    GeneralFilter* m_general;
    ParameterMap m_none;
    SettingSnapshots m_snapshots;
    bool m_copying = false;
    bool m_restoring = false;
    // The first step, which undo never goes past; every later one is a command on the stack.
    bool m_hasBase = false;
    ParameterMap m_base;
    QUndoStack m_stack;
};

} // namespace lustrane
