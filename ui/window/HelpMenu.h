#pragma once

#include <QObject>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace lustrane {

class FilterWindow;
class PreferencesDialog;

// The window's help button and its menu: online help (F1), preferences (Ctrl+K), the about
// box and the photo upload (also a tool-bar button in the plain window), and the import of
// the previous version's presets.
class HelpMenu : public QObject {
    Q_OBJECT
public:
    // productForm: the preferences with the output-layer choice, and no upload button.
    HelpMenu(FilterWindow& window, bool productForm);
    ~HelpMenu() override;

    // The upload button (plain window) and the help button, at the end of the tool bar.
    void addToToolBar(QToolBar* bar);
    void help();
    void showPreferences();
    void showAbout();
    // Imports the previous version's presets; by itself once, when never done before.
    void runUserSettingsImport();
    // Opens the photo-upload dialog for the selected images of the batch.
    void upload();

private:
    QToolButton* createHelpButton();
    void addUploadCommand(QToolBar* bar, QMenu* menu);
    PreferencesDialog* createPreferencesDialog();
    void userFolderMoved();

    FilterWindow& m_window;
    const bool m_productForm;
    QAction* m_helpAction = nullptr;
    QAction* m_preferencesAction = nullptr;
    QAction* m_aboutAction = nullptr;
};

// The question whether anonymous usage statistics may be collected, asked once shortly after
// the window first shows; with a yes, the machine report follows.
class UsageConsent : public QObject {
    Q_OBJECT
public:
    explicit UsageConsent(QWidget& window);
    ~UsageConsent() override;

    void ask();
    // The machine's description, as usage statistics, at most once in six months.
    void sendMachineReport();

private:
    QWidget& m_window;
};

} // namespace lustrane
