/*
 * Applies parameter changes to the current map, tells the controls about them, and records the
 * steps for undo and redo. The map belongs to the GeneralFilter, so edits here are made in place.
 * A change goes through change(), which writes the map and emits signals; addStep later records
 * the map as a step, and undo and redo load a recorded map through restore. Two flags guard
 * against echoes: m_copying while values are pushed to the controls, m_restoring while a step is
 * loaded. addStep does nothing under either.
 */
#include "ui/window/ParameterSession.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "ui/common/UsageMaps.h"
#include "ui/controls/MultiModeSliderControl.h"

#include <QApplication>
#include <QUndoCommand>

#include <utility>

namespace lustrane {

// One recorded step: the map it leads to and the one it leaves. Its map is already
// current when it is pushed, so the stack's first redo only records it.
class ParameterSession::Step : public QUndoCommand {
public:
    Step(ParameterSession* session, const ParameterMap& before, const ParameterMap& after)
        : m_session(session), m_before(before), m_after(after) {}

    const ParameterMap& after() const { return m_after; }

    void undo() override { m_session->restore(m_before); }
    // QUndoStack::push calls redo at once; loading the map again then would be a needless restore,
    // so the first call just sets the flag.
    void redo() override {
        if (m_recorded)
            m_session->restore(m_after);
        m_recorded = true;
    }

private:
    ParameterSession* m_session;
    ParameterMap m_before;
    ParameterMap m_after;
    bool m_recorded = false;
};

ParameterSession::ParameterSession(GeneralFilter* general, IHostAdapter* /*host*/, QObject* parent)
    : QObject(parent), m_general(general) {}

ParameterSession::~ParameterSession() = default;

// Returns a reference, so callers edit the live map. Without a GeneralFilter they edit m_none
// instead and need no null test.
ParameterMap& ParameterSession::map() {
    return m_general ? m_general->currentParameters() : m_none;
}

SettingSnapshotPtr ParameterSession::snapshot() {
    return m_snapshots.of(map());
}

bool ParameterSession::isModified() {
    return parameterBool(map(), keys::SettingModified);
}

// The flag lives in two places, the map and the filter's record for the effect, and both are set
// here to keep them equal.
void ParameterSession::setModified(bool modified) {
    ParameterMap& current = map();
    current.insert(keys::SettingModified, modified);
    if (m_general && m_general->filter())
        m_general->filter()->setModified(modified, effectCodeOf(current));
}

void ParameterSession::storeForCurrentImage() {
    emit imageSettingDue(map());
}

void ParameterSession::nameAfterEffect(int code) {
    Filter* filter = m_general ? m_general->filter().get() : nullptr;
    if (!filter)
        return;
    const QString name = filter->settingName(code);
    const QString category = filter->category(code);
    ParameterMap& current = map();
    const QString language = BaseGraphicsApplication::uiLanguage();
    // The existing names are read first and one entry replaced, so the names in other languages
    // survive.
    QVariantMap names = current.value(keys::LanguageNames).toMap();
    names.insert(language, name);
    if (name == BaseGraphicsApplication::factoryDefaultName())
        names.insert(QStringLiteral("en-us"), QStringLiteral("Factory Default"));
    current.insert(keys::LanguageNames, names);
    current.insert(keys::SettingName, name);
    QVariantMap categories = current.value(keys::LanguageCategories).toMap();
    categories.insert(language, category);
    current.insert(keys::LanguageCategories, categories);
    current.insert(keys::SettingCategory, category);
    current.insert(keys::SettingModified, filter->isModified(code));
    current.insert(keys::UserSetting, filter->isUserSetting(code));
}

// Lets the effect's sizes vote on the scaling mode: with three fixed and one adaptive, fixed is
// stored. A tie, including no sizes at all, leaves the mode alone. Returns true when the map was
// changed.
bool ParameterSession::alignScalingMode() {
    ParameterMap& current = map();
    int fixed = 0, adaptive = 0;
    for (std::int32_t key : parameterKeysOfEffect(effectCodeOf(current))) {
        const QVariant value = current.value(key);
        ScaledValue size;
        if (value.userType() != QMetaType::QString || !readScaledValueText(value.toString(), size))
            continue;
        (size.mode == codes::FixedScaling ? fixed : adaptive) += 1;
    }
    if (fixed == adaptive)
        return false;
    const int mode = fixed > adaptive ? codes::FixedScaling : codes::AdaptiveScaling;
    const QVariant stored = current.value(keys::ScalingMode);
    // The type is compared too, so a mode stored as text is replaced by a proper int even if the
    // number is equal.
    if (stored.userType() == QMetaType::Int && stored.toInt() == mode)
        return false;
    current.insert(keys::ScalingMode, mode);
    return true;
}

// While m_copying is set the value is already in the map, so this neither writes it nor marks the
// setting modified, but still emits changed for listeners.
void ParameterSession::change(int key, const QVariant& value) {
    if (!isModified()) {
        if (!m_copying) {
            // Choosing another effect alone leaves the setting what it was.
            if (key != keys::FilterMode) {
                countUiUsage(QStringLiteral("ParamModified"));
                setModified(true);
            }
            emit presetLeft();
        }
        emit titleChanged();
    }
    bool scalingMoved = false;
    if (!m_copying) {
        map().insert(key, value);
        // The map must hold the new effect before its sizes are examined.
        scalingMoved = key == keys::FilterMode && alignScalingMode();
        Filter* filter = m_general ? m_general->filter().get() : nullptr;
        if (key == keys::FilterMode && filter) {
            // The exchange disarms the detailed count, so many changes from one slider drag count
            // once until addStep arms it again.
            countUiUsage(QStringLiteral("FilterVisited-%1").arg(filter->effectShortName(value.toInt())));
        } else if (filter && std::exchange(parameterDetailArmed(), false)) {
            countUiUsage(QStringLiteral("ParamModified:%1-%2")
                             .arg(filter->effectShortName(effectCodeOf(map())), parameterDisplayName(key)));
        }
    }
    emit changed(key, value);
    // The new effect's radio shows the mode its sizes are in.
    if (scalingMoved) {
        // A control that answers the push by calling change() must not be taken for the user.
        m_copying = true;
        emit pushed(keys::ScalingMode, map().value(keys::ScalingMode));
        m_copying = false;
    }
}

void ParameterSession::pushToControls() {
    m_copying = true;
    // Iterates over a copy, since a slot may alter the live map during the loop.
    const ParameterMap current = map();
    for (auto it = current.constBegin(); it != current.constEnd(); ++it)
        emit pushed(it.key(), it.value());
    m_copying = false;
}

// ---------------------------------------------------------------- steps

QList<ParameterMap> ParameterSession::steps() const {
    QList<ParameterMap> list;
    if (!m_hasBase)
        return list;
    list.append(m_base);
    // The cast is sound because addStep is the one place that pushes, and it pushes Step objects.
    for (int i = 0; i < m_stack.count(); ++i)
        list.append(static_cast<const Step*>(m_stack.command(i))->after());
    return list;
}

// With five steps pushed and two undone, the index is 3 and the result 2; -1 means nothing has
// been recorded yet.
int ParameterSession::stepsUndone() const {
    return m_hasBase ? m_stack.count() - m_stack.index() : -1;
}

int ParameterSession::stepCount() const {
    return m_hasBase ? m_stack.count() + 1 : 0;
}

const ParameterMap& ParameterSession::currentStep() const {
    const int index = m_stack.index();
    // The stack's index counts the applied commands, so the current map is the result of the
    // command just before it, or the base at 0.
    return index == 0 ? m_base : static_cast<const Step*>(m_stack.command(index - 1))->after();
}

void ParameterSession::addStep() {
    if (m_restoring || m_copying)
        return;
    const ParameterMap& current = map();
    // The first request stores the starting map and pushes no command: there is nothing to undo
    // yet.
    if (!m_hasBase) {
        m_hasBase = true;
        m_base = current;
        parameterDetailArmed() = true;
        return;
    }
    // A request without a change since the current step keeps the redo steps.
    if (current == currentStep())
        return;
    // Pushing discards any steps that were undone and not redone.
    m_stack.push(new Step(this, currentStep(), current));
    parameterDetailArmed() = true;
}

void ParameterSession::undo() {
    if (!m_general || !m_hasBase) {
        QApplication::beep();
        return;
    }
    const bool changedSinceStep = map() != currentStep();
    if (!changedSinceStep && !m_stack.canUndo()) {
        QApplication::beep();
        return;
    }
    countUiUsage(QStringLiteral("UnDo"));
    // A change made since the current step (a reset records none) becomes a step of its own
    // first, so that redo brings it back.
    if (changedSinceStep) {
        // If the current step is B and the map has moved on to C, addStep records B to C, the undo
        // below returns to B, and redo can bring C back.
        const bool armed = parameterDetailArmed();
        addStep();
        // An undo arms no detailed count.
        parameterDetailArmed() = armed;
    }
    m_stack.undo();
    emit undone();
}

void ParameterSession::redo() {
    // No test for a base is needed: without one the stack is empty and canRedo is false.
    if (!m_general || !m_stack.canRedo()) {
        QApplication::beep();
        return;
    }
    countUiUsage(QStringLiteral("ReDo"));
    m_stack.redo();
    emit redone();
}

// Takes the map by value, so it stays intact while loading and the slots run. m_general is used
// unchecked; undo and redo refuse to start without it.
void ParameterSession::restore(const ParameterMap step) {
    // Parameter changes that loading sets off must not be recorded as new steps.
    m_restoring = true;
    const bool wasModified = parameterBool(step, keys::SettingModified);
    // Loading clears the modified flag on its way; the step's own comes back after it.
    m_general->loadSetting(step);
    setModified(wasModified);
    emit stepRestored(step, wasModified);
    m_restoring = false;
}

} // namespace lustrane
