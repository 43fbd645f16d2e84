#pragma once

#include "presets/PresetFiles.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace lustrane {

// Every question, file dialog and notice of the presets trees goes through
// this, so that tests can answer them.
class PresetQuestions {
public:
    virtual ~PresetQuestions() = default;

    // Name and category for a new preset; false when cancelled.
    virtual bool askNameAndCategory(QWidget* parent, QString& name, QString& category);
    // The same question for a preset being renamed (its dialog says so).
    bool askNewName(QWidget* parent, QString& name, QString& category);
    // A yes/no question (replace, delete).
    virtual bool confirm(QWidget* parent, const QString& question);
    // A preset of that name is already there; named as the user knows it ("Category, Name").
    virtual ClashAnswer askClash(QWidget* parent, const QString& existingPreset);
    // Name, category and description; false when cancelled. Read-only shows them only.
    virtual bool editProperties(QWidget* parent, PresetProperties& properties, bool readOnly);
    virtual QString chooseExportFolder(QWidget* parent);
    virtual QStringList chooseImportFiles(QWidget* parent);
    virtual void notice(QWidget* parent, const QString& text);

private:
    bool m_renaming = false;
};

// The questions in use; the dialogs unless a test installed its own.
PresetQuestions& presetQuestions();
// Installs answers (not owned); null goes back to the dialogs.
void setPresetQuestions(PresetQuestions* questions);

} // namespace lustrane
