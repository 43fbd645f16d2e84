#pragma once

#include "ui/reflectionmaps/ReflectionMapLibrary.h"

#include <QString>

class QWidget;

namespace lustrane {

// Every dialog and message of the map library goes through this, so that tests answer them.
class ReflectionMapQuestions {
public:
    enum class Notice { Information, Warning, Critical };

    virtual ~ReflectionMapQuestions() = default;

    // An image to import, starting in startFolder; empty when cancelled.
    virtual QString chooseImportFile(QWidget* parent, const QString& startFolder);
    // A folder to export into; empty when cancelled.
    virtual QString chooseExportFolder(QWidget* parent, const QString& startFolder);
    // Category, name and description of a map; false when cancelled.
    virtual bool editMap(QWidget* parent, ReflectionMapInfo& info);
    // A yes/no question (delete).
    virtual bool confirm(QWidget* parent, const QString& question);
    virtual void notice(QWidget* parent, Notice kind, const QString& text);
};

// The questions in use; the dialogs unless a test installed its own.
ReflectionMapQuestions& reflectionMapQuestions();
// Installs answers (not owned); null goes back to the dialogs.
void setReflectionMapQuestions(ReflectionMapQuestions* questions);

} // namespace lustrane
