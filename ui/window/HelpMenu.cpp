/*
 * Builds the help button with its menu and runs the commands behind it: online help, preferences,
 * the about box, the photo upload and the import of presets. The constructor makes the lasting
 * actions, which createHelpButton() later puts into a menu. Upload entries appear only if
 * setUploadCommand() stored a command before the tool bar was built, and upload() looks that
 * command up again at each click. Changes made in the preferences reach the preset tree and the
 * map choosers by signals while the dialog is open; the preview is refreshed after it closes.
 */
#include "ui/window/HelpMenu.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/GeneralFilter.h"
#include "render/IHostAdapter.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "ui/common/UsageMaps.h"
#include "ui/prefs/AboutBox.h"
#include "ui/prefs/LustranePreferencesDialog.h"
#include "ui/prefs/PreferencesDialog.h"
#include "ui/prefs/PreferencesQuestions.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/reflectionmaps/ReflectionMapControl.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/PreviewTools.h"
#include "ui/window/UploadCommand.h"
#include "ui/window/WindowIcons.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <memory>
#include <utility>

namespace lustrane {

namespace {

// The page the help command opens: the setting "Online Help" at the root, else the one
// the build names; none by default (the README says what to set).
QString onlineHelpUrl() {
#ifdef LUSTRANE_ONLINE_HELP_URL
    const QString fallback = QStringLiteral(LUSTRANE_ONLINE_HELP_URL);
#else
    // With no address in the build and none in the settings the result is empty, and help() then
    // shows its notice instead of opening a page.
    const QString fallback;
#endif
    // The fallback counts only when the key is absent: a stored empty text wins over the build's
    // address.
    return QSettings().value(QStringLiteral("Online Help"), fallback).toString();
}

// Created at the first call, so a command can be stored however early in the start-up it comes.
UploadCommand& installedCommand() {
    static UploadCommand command;
    return command;
}

// Two circles, 10 wide, on a transparent ground of 24: they span 1.5 to 11.5 and 12.5 to 22.5,
// which leaves a gap of 1 between them and 1.5 at either side.
QPixmap uploadPicture(bool active) {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(active ? QColor(0, 99, 220) : QColor(110, 110, 110));
    painter.drawEllipse(QRectF(1.5, 6.5, 10, 10));
    painter.setBrush(active ? QColor(255, 0, 132) : QColor(160, 160, 160));
    painter.drawEllipse(QRectF(12.5, 6.5, 10, 10));
    return picture;
}

} // namespace

// Storing a command that tests false turns the upload off: addUploadCommand() adds nothing from
// then on, and entries already built do nothing when clicked.
void setUploadCommand(UploadCommand command) {
    installedCommand() = std::move(command);
}

const UploadCommand& uploadCommand() {
    return installedCommand();
}

HelpMenu::HelpMenu(FilterWindow& window, bool productForm) : m_window(window), m_productForm(productForm) {
    // The window owns the three actions. The menu only shows them, so they outlive the help button
    // and its menu.
    m_helpAction = new QAction(tr("Online Help..."), &m_window);
    m_helpAction->setShortcut(QKeySequence::HelpContents);
    connect(m_helpAction, &QAction::triggered, this, &HelpMenu::help);
    m_preferencesAction = new QAction(tr("Preferences..."), &m_window);
    m_preferencesAction->setShortcut(QKeySequence(tr("Ctrl+K")));
    connect(m_preferencesAction, &QAction::triggered, this, &HelpMenu::showPreferences);
    m_aboutAction = new QAction(tr("About %1...").arg(BaseGraphicsApplication::productName()), &m_window);
    connect(m_aboutAction, &QAction::triggered, this, &HelpMenu::showAbout);
    // Their keys work while the menu is closed, too.
    m_window.addAction(m_helpAction);
    // The about action is not added to the window because it has no key that would need it.
    m_window.addAction(m_preferencesAction);
}

HelpMenu::~HelpMenu() = default;

// The bar takes ownership of the widgets it is given. The null menu limits this call to the
// button; createHelpButton() asks for the menu entry itself.
void HelpMenu::addToToolBar(QToolBar* bar) {
    addUploadCommand(bar, nullptr);
    bar->addWidget(createHelpButton());
}

// Returned without a parent, so the caller must place it in a bar or layout that adopts it.
QToolButton* HelpMenu::createHelpButton() {
    auto* help = new QToolButton;
    help->setObjectName(QStringLiteral("toolbarHelpButton"));
    help->setFocusPolicy(Qt::NoFocus);
    // A click opens the menu at once; the button has no action of its own.
    help->setPopupMode(QToolButton::InstantPopup);
    help->setIcon(drawnIcon(QStringLiteral("help")));
    help->setIconSize(QSize(24, 24));
    help->setToolTip(tr("Configuration and help options"));
    help->setStyleSheet(
        QStringLiteral("QToolButton#toolbarHelpButton "
                       "{padding-left:9px;padding-right:9px;padding-top:3px;padding-bottom:3px;}"));
    // The menu is made a child of the button because setMenu() does not take ownership.
    auto* menu = new QMenu(tr("Help"), help);
    menu->addAction(m_helpAction);
    menu->addSeparator();
    menu->addAction(m_preferencesAction);
    menu->addAction(m_aboutAction);
    addUploadCommand(nullptr, menu);
    help->setMenu(menu);
    return help;
}

// Either target may be null and is then skipped, so one method serves both the bar and the menu.
void HelpMenu::addUploadCommand(QToolBar* bar, QMenu* menu) {
    if (!uploadCommand())
        return;
    const QString tip = tr("Upload the image to Flickr with the current setting applied");
    // The product's window keeps its tool bar without the button.
    if (bar && !m_productForm) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("uploadToolButton"));
        QIcon icon(uploadPicture(false));
        // The coloured picture replaces the grey one while the pointer is over the button.
        icon.addPixmap(uploadPicture(true), QIcon::Active);
        button->setIcon(icon);
        button->setIconSize(QSize(24, 24));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tip);
        connect(button, &QToolButton::clicked, this, &HelpMenu::upload);
        bar->addWidget(button);
        bar->addSeparator();
    }
    if (menu) {
        auto* action = new QAction(tr("Upload to Flickr..."), menu);
        action->setObjectName(QStringLiteral("uploadAction"));
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, &HelpMenu::upload);
        menu->addSeparator();
        menu->addAction(action);
    }
}

void HelpMenu::upload() {
    IHostAdapter* host = m_window.host();
    // Tested again at the click, since the command may have been replaced after the entry was
    // built.
    if (!uploadCommand() || !host)
        return;
    MultipleThumbnailsWidget* strip = m_window.batchStrip();
    // A batch host with a strip uploads what is selected there; any other case takes all ids the
    // host reports.
    const QList<int> ids = host->isBatchCapable() && strip ? strip->SelectedFileIndices() : host->imageIDs();
    // From the help menu the active window is the closing menu itself: use the window then.
    QWidget* parent = QApplication::activeWindow();
    if (!parent || parent->windowType() == Qt::Popup)
        parent = &m_window;
    uploadCommand()(parent, ids);
}

void HelpMenu::showAbout() {
    countUiUsage(QStringLiteral("AboutBoxShown"));
    AboutBox box(&m_window);
    box.exec();
}

// Finds the address, refuses an empty one with a notice, then tries to open it; a failure ends in
// a second notice that quotes the address as it was set.
void HelpMenu::help() {
    countUiUsage(QStringLiteral("HelpInvoked"));
    const QString address = onlineHelpUrl();
    if (address.isEmpty()) {
        preferencesQuestions().notice(
            &m_window,
            tr("No online help page is set for this installation. The file README.md that comes with "
               "%1 describes the program and tells how to name a help page.")
                .arg(BaseGraphicsApplication::productName()));
        return;
    }
    // Tolerant parsing repairs small slips such as a space in the path. scheme() gives lower case,
    // so HTTPS passes the test below, while http or a missing scheme goes straight to the notice
    // without calling openUrl().
    const QUrl url(address, QUrl::TolerantMode);
    // OK and Cancel are off while the page is opened or the notice shows, so neither can end the
    // window in between. Either may be null.
    QPushButton* ok = m_window.okButton();
    QPushButton* cancel = m_window.cancelButton();
    for (QPushButton* button : {ok, cancel})
        if (button)
            button->setEnabled(false);
    // Only a secure page is handed to the desktop.
    if (url.scheme() != QLatin1String("https") || !preferencesQuestions().openUrl(url))
        preferencesQuestions().notice(&m_window, tr("Unable to open '%1'.").arg(address));
    for (QPushButton* button : {ok, cancel})
        if (button)
            button->setEnabled(true);
}

// The caller owns the dialog; showPreferences() holds it in a unique_ptr, although it also has the
// window as parent.
PreferencesDialog* HelpMenu::createPreferencesDialog() {
    if (!m_productForm)
        return new PreferencesDialog(m_window.filterService(), &m_window);
    // The form with the output-layer choice; filled once more now that it is complete.
    auto* dialog = new LustranePreferencesDialog(m_window.filterService(), &m_window);
    dialog->ReadSettings();
    return dialog;
}

void HelpMenu::userFolderMoved() {
    // Renders and every page's map chooser read the user's maps from the new folder.
    if (GeneralFilter* general = m_window.filterService()) {
        // Copied, changed in one member and set back, so that the other services stay as they
        // were.
        ReflectionMapServices maps = reflectionMapServices();
        const QString user = general->userSettingsFolder();
        // Captures the folder's text, not the filter, so the service needs no living filter. The
        // next move of the folder comes through here again and replaces it.
        maps.userSettingsFolder = [user] { return user; };
        setReflectionMapServices(maps);
    }
    // The choosers are told only after the services know the new folder, so a chooser that asks
    // them gets the new one.
    for (ReflectionMapControl* maps : m_window.findChildren<ReflectionMapControl*>())
        maps->UserFolderPathChanged();
    emit m_window.UserFolderPathChanged();
}

// All connections are made before exec(), because the dialog sends its signals while it runs. They
// end with the dialog.
void HelpMenu::showPreferences() {
    countUiUsage(QStringLiteral("PreferencesInvoked"));
    std::unique_ptr<PreferencesDialog> dialog(createPreferencesDialog());
    if (SettingsTreeWidget* tree = m_window.userTree()) {
        connect(dialog.get(), &PreferencesDialog::newUserSettingsAdded, tree,
                &SettingsTreeWidget::PopulateList);
        connect(dialog.get(), &PreferencesDialog::UserFolderPathChanged, tree,
                &SettingsTreeWidget::SettingsPathChanged);
    }
    // Connected after the tree's slot and therefore run after it: the tree has heard of the new
    // folder before the maps are read again.
    connect(dialog.get(), &PreferencesDialog::UserFolderPathChanged, this, &HelpMenu::userFolderMoved);
    dialog->exec();
    // Runs however the dialog was closed, as the result of exec() is not looked at.
    if (Preview* scene = m_window.previewScene())
        scene->ResetSceneForImage();
    // The closed dialog is still alive here and can be read; it is deleted at the end of this
    // method.
    m_window.previewTools().refreshMatte(dialog.get());
    m_window.TriggerRedraw(3);
}

// Uses the dialog for its import alone, without exec(). The connection comes first so that the
// user tree lists what doUpdate() adds.
void HelpMenu::runUserSettingsImport() {
    PreferencesDialog dialog(m_window.filterService());
    if (SettingsTreeWidget* tree = m_window.userTree())
        connect(&dialog, &PreferencesDialog::newUserSettingsAdded, tree, &SettingsTreeWidget::PopulateList);
    dialog.doUpdate();
}

} // namespace lustrane
