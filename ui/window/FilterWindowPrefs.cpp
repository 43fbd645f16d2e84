// The window's preferences, about and help commands.
#include "ui/window/FilterWindow.h"

#include "app/BaseGraphicsApplication.h"
#include "app/PreferenceKeys.h"
#include "filter/GeneralFilter.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "ui/common/UsageMaps.h"
#include "ui/prefs/AboutBox.h"
#include "ui/prefs/LustranePreferencesDialog.h"
#include "ui/prefs/PreferencesDialog.h"
#include "ui/prefs/PreferencesQuestions.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/Preview.h"
#include "ui/reflectionmaps/ReflectionMapControl.h"
#include "ui/window/LustraneUI.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include <memory>

namespace lustrane {

namespace {

// The page the help command opens: the setting "Online Help" at the root, else the one
// the build names; none by default (the README says what to set).
QString onlineHelpUrl() {
#ifdef LUSTRANE_ONLINE_HELP_URL
    const QString fallback = QStringLiteral(LUSTRANE_ONLINE_HELP_URL);
#else
    const QString fallback;
#endif
    // The fallback is used only while the key is absent. A key stored with an empty text still
    // wins over the address from the build, and Help() then shows its notice instead of opening a
    // page.
    return QSettings().value(QStringLiteral("Online Help"), fallback).toString();
}

} // namespace

// ShowPreferences() takes ownership of the returned dialog through a unique_ptr, so an
// implementation must return a fresh heap object each time and keep no pointer to it that outlives
// the call.
PreferencesDialog* FilterWindow::CreatePreferencesDialog() {
    return new PreferencesDialog(m_general, this);
}

PreferencesDialog* LustraneUI::CreatePreferencesDialog() {
    auto* dialog = new LustranePreferencesDialog(filterService(), this);
    dialog->ReadSettings();
    return dialog;
}

// A caller without an open dialog may pass null: a temporary one is built just to draw the images
// and is destroyed on return. Without a matte box nothing is built at all.
void FilterWindow::fillMatteBoxIcons(PreferencesDialog* dialog) {
    if (!m_matteBox)
        return;
    std::unique_ptr<PreferencesDialog> own;
    if (!dialog) {
        own = std::make_unique<PreferencesDialog>(m_general);
        dialog = own.get();
    }
    dialog->FillBackgroundStyleImages(m_matteBox);
}

void FilterWindow::OnHelpMenuAbout() {
    countUiUsage(QStringLiteral("AboutBoxShown"));
    AboutBox box(this);
    box.exec();
}

void FilterWindow::Help() {
    countUiUsage(QStringLiteral("HelpInvoked"));
    const QString address = onlineHelpUrl();
    if (address.isEmpty()) {
        preferencesQuestions().notice(
            this, tr("No online help page is set for this installation. The file README.md that comes with "
                     "%1 describes the program and tells how to name a help page.")
                      .arg(BaseGraphicsApplication::productName()));
        return;
    }
    const QUrl url(address, QUrl::TolerantMode);
    // The flag and the two disabled buttons cover the whole attempt, including the failure notice.
    // Every path from here on must reach the lines that undo them, so an early return added in
    // between would leave OK and Cancel dead.
    m_openingHelp = true;
    if (m_okButton)
        m_okButton->setEnabled(false);
    if (m_cancelButton)
        m_cancelButton->setEnabled(false);
    // Only a secure page is handed to the desktop.
    if (url.scheme() != QLatin1String("https") || !preferencesQuestions().openUrl(url))
        preferencesQuestions().notice(this, tr("Unable to open '%1'.").arg(address));
    if (m_okButton)
        m_okButton->setEnabled(true);
    if (m_cancelButton)
        m_cancelButton->setEnabled(true);
    m_openingHelp = false;
}

void FilterWindow::ShowPreferences() {
    countUiUsage(QStringLiteral("PreferencesInvoked"));
    std::unique_ptr<PreferencesDialog> dialog(CreatePreferencesDialog());
    // These connections come before the window's own one below, and Qt calls slots in the order
    // they were connected. The user tree therefore hears of a new folder before the map services
    // and the map choosers do.
    if (SettingsTreeWidget* tree = userTree()) {
        connect(dialog.get(), &PreferencesDialog::newUserSettingsAdded, tree,
                &SettingsTreeWidget::PopulateList);
        connect(dialog.get(), &PreferencesDialog::UserFolderPathChanged, tree,
                &SettingsTreeWidget::SettingsPathChanged);
    }
    connect(dialog.get(), &PreferencesDialog::UserFolderPathChanged, this, [this] {
        // Renders and every page's map chooser read the user's maps from the new folder.
        if (m_general) {
            // The services are copied, changed in one member and set again, so the other members
            // keep their current values.
            ReflectionMapServices maps = reflectionMapServices();
            const QString user = m_general->userSettingsFolder();
            // The lambda holds the path by value and does not touch m_general later. The path
            // stays fixed until the next UserFolderPathChanged installs a new one.
            maps.userSettingsFolder = [user] { return user; };
            setReflectionMapServices(maps);
        }
        for (ReflectionMapControl* maps : findChildren<ReflectionMapControl*>())
            maps->UserFolderPathChanged();
        emit UserFolderPathChanged();
    });
    // The result of exec() is not looked at: the steps below run after a cancel as well as after
    // an accept.
    dialog->exec();
    if (m_scene)
        m_scene->ResetSceneForImage();
    fillMatteBoxIcons(dialog.get());
    if (m_matteBox) {
        const int matte = QSettings().value(QStringLiteral("FilterDialog/Preview Matte"), 0).toInt();
        // Setting the index here only mirrors the stored preference, so the box must not announce
        // it as a choice made by the user. An index outside the list selects nothing: with 4
        // entries, a stored 4 or -2 becomes -1.
        const QSignalBlocker block(m_matteBox);
        m_matteBox->setCurrentIndex(matte >= 0 && matte < m_matteBox->count() ? matte : -1);
    }
    TriggerRedraw(3);
}

// The dialog serves here only as the carrier of doUpdate() and is not run with exec(). The tree is
// connected first so that settings added during the call reach its list.
void FilterWindow::runUserSettingsImport() {
    PreferencesDialog dialog(m_general);
    if (SettingsTreeWidget* tree = userTree())
        connect(&dialog, &PreferencesDialog::newUserSettingsAdded, tree, &SettingsTreeWidget::PopulateList);
    dialog.doUpdate();
}

} // namespace lustrane
