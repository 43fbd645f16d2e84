#pragma once

#include <QObject>

class QLineEdit;
class QTabWidget;
class QWidget;

namespace lustrane {

class FilterWindow;
class LineEditWithButton;
class SettingsTreeWidget;

// The settings pane above the navigator: the factory and user presets in two tabs, each
// with its search field. The plain window gives each page the mode filter its
// CreateModeFilter() makes; the product's window puts the effect switcher above the
// presets and the presets' own commands in their title bar.
class SettingsPane : public QObject {
    Q_OBJECT
public:
    explicit SettingsPane(FilterWindow& window);
    ~SettingsPane() override;

    void buildPlain(QWidget* into);
    void buildWithEffects(QWidget* into, QWidget* effectSection);
    QLineEdit* factorySearchField() const { return m_factorySearch; }
    QLineEdit* userSearchField() const { return m_userSearch; }

private:
    void makeTrees(SettingsTreeWidget*& factory, SettingsTreeWidget*& user);
    LineEditWithButton* buildPlainPage(QTabWidget* tabs, SettingsTreeWidget* tree, const QString& title);
    void buildPresetTrees(QTabWidget* tabs);
    // Typing in one field types in the other; clearing one (no edit) leaves the other.
    void mirrorSearchFields();

    FilterWindow& m_window;
    QLineEdit* m_factorySearch = nullptr;
    QLineEdit* m_userSearch = nullptr;
};

} // namespace lustrane
