#pragma once

#include <QString>

class QUrl;
class QWidget;

namespace lustrane {

enum class FolderCopyAnswer { Cancel, NoCopy, Copy };
enum class ReplaceAnswer { Stop, Skip, Replace, ReplaceAll };

// Every question, chooser and notice of the preferences and the about box goes
// through this, so that tests can answer them.
class PreferencesQuestions {
public:
    virtual ~PreferencesQuestions() = default;

    // The user folder changed: copy its content to the new place?
    virtual FolderCopyAnswer askCopyToNewFolder(QWidget* parent);
    // A file of that name (without folder) is already in the new place.
    virtual ReplaceAnswer askReplace(const QString& fileName);
    // A warning with one "Close" button.
    virtual void warn(const QString& text);
    // A warning with one OK button, parented.
    virtual void notice(QWidget* parent, const QString& text);
    // A folder from the chooser; empty when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& start);
    // The HTML report of the preset import, shown modally.
    virtual void showReport(QWidget* parent, const QString& html);
    // Opens a page with the desktop's handler; false when it cannot.
    virtual bool openUrl(const QUrl& url);
};

// The questions in use; the dialogs unless a test installed its own.
PreferencesQuestions& preferencesQuestions();
// Installs answers (not owned); null goes back to the dialogs.
void setPreferencesQuestions(PreferencesQuestions* questions);

} // namespace lustrane
