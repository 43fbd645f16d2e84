/*
 * Shows the shared preferences, stores them on OK, and runs the user folder change and the legacy
 * preset import. The constructor builds the sections, connects their signals and only then calls
 * ReadSettings, which sends the stored colours through one of those signals. Edits stay in the
 * controls until OnOk writes them, whereas resetting notifications and importing presets take
 * effect at once. Values are spread over nested settings groups, so reading and writing must open
 * the same groups in the same order. Questions, folder choice and notices go through
 * preferencesQuestions().
 */
#include "ui/prefs/PreferencesDialog.h"

#include "app/BaseGraphicsApplication.h"
#include "app/PreferenceKeys.h"
#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "filter/SettingsFolders.h"
#include "filter/values/VTColorText.h"
#include "render/IHostAdapter.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/controls/widgets/VTColorQt.h"
#include "ui/prefs/LegacyPresetImport.h"
#include "ui/prefs/PreferencesQuestions.h"
#include "ui/prefs/UserFolderCopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QUrl>

namespace lustrane {

namespace {

// A function-local static is built on first use, so the deleter can be set at any time, even
// during static initialisation. It is empty until then, and OnOk checks for that.
std::function<void()>& pendingReportsDeleter() {
    static std::function<void()> deleter;
    return deleter;
}

// Used both as the fallback for missing settings and by the reset button, so the two agree.
const char* const kDefaultColor1 = "RGB: 204 204 204 ";
const char* const kDefaultColor2 = "RGB: 255 255 255 ";
const char* const kDefaultMatte = "RGB: 0 255 255 ";
const QLatin1String kDocumentationSite("Documentation Site");

// Names the settings group of the progressive preview choice. ReadSettings and OnOk both take it
// from here; if they differed, the stored choice would not be found again.
QString productSubgroup(const GeneralFilter* general) {
    return general && general->filter() ? general->filter()->shortName()
                                        : BaseGraphicsApplication::productName();
}

// Null without a general filter or when its adapter is of another type. The sections then treat
// the host as having neither new-layer output nor batch mode.
IHostAdapter* hostOf(const GeneralFilter* general) {
    return general ? dynamic_cast<IHostAdapter*>(general->hostAdapter()) : nullptr;
}

VTColor colorOf(const QVariant& value) {
    VTColor color;
    colorFromString(color, value.toString());
    return color;
}

QLabel* tipLabel(const QString& text, const QString& tip) {
    auto* label = new QLabel(text);
    label->setToolTip(tip);
    return label;
}

} // namespace

QString userFolderSetting() {
    return AppPaths::userFolder();
}

void PreferencesDialog::setPendingReportsDeleter(std::function<void()> deleter) {
    pendingReportsDeleter() = std::move(deleter);
}

// Empty when the setting is missing; OnLearnMore then ends in its notice.
QString PreferencesDialog::documentationSite() {
    return QSettings().value(kDocumentationSite).toString();
}

PreferencesDialog::PreferencesDialog(GeneralFilter* general, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_general(general) {
    auto* outer = new QVBoxLayout(this);
    m_sectionsLayout = new QVBoxLayout;
    outer->addLayout(m_sectionsLayout);
    m_sectionsLayout->addWidget(buildPerformance());
    m_sectionsLayout->addWidget(buildTransparency());
    m_sectionsLayout->addWidget(buildUserFolder());
    m_sectionsLayout->addWidget(buildMiscellaneous());

    auto* buttonRow = new QVBoxLayout;
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setToolTip(tr("Close the dialog and apply changes"));
    box->button(QDialogButtonBox::Cancel)->setToolTip(tr("Close the dialog and discard changes"));
    connect(ok, &QPushButton::clicked, this, &PreferencesDialog::OnOk);
    connect(box->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QDialog::reject);
    buttonRow->addWidget(box);
    outer->addLayout(buttonRow);

    connect(m_styleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreferencesDialog::UpdateUI);
    // One signal carries three colours, told apart by key: 1 and 2 are the keys the two colour
    // controls are built with, 3 is the matte colour.
    connect(this, &PreferencesDialog::setBackgroundColor, m_checkerColor1,
            &ParameterControl::SetValueWithKey);
    connect(this, &PreferencesDialog::setBackgroundColor, m_checkerColor2,
            &ParameterControl::SetValueWithKey);
    connect(this, &PreferencesDialog::setBackgroundColor, this, [this](int key, const QVariant& value) {
        // The matte colour has no control in this dialog. It is held in the member from
        // ReadSettings until OnOk writes it back.
        if (key == 3)
            m_customMatteColor = colorOf(value);
    });
    connect(m_checkerColor1, &ParameterControl::ValueChanged, this, &PreferencesDialog::UpdateUI);
    connect(m_checkerColor2, &ParameterControl::ValueChanged, this, &PreferencesDialog::UpdateUI);

    // Must come after the connections above: the colours reach the controls only through
    // setBackgroundColor, and a signal sent earlier would be lost.
    ReadSettings();
    outer->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(tr("Preferences"));
}

// Records the button so that button() can find it later by its label. The button has no parent
// until the caller puts it in a layout.
QPushButton* PreferencesDialog::addButton(const QString& text, const QString& tip) {
    auto* button = new QPushButton(text);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    m_buttons << button;
    return button;
}

// Compares the text as shown, that is, after translation, and returns the first match or null.
QPushButton* PreferencesDialog::button(const QString& text) const {
    for (QPushButton* b : m_buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QGroupBox* PreferencesDialog::buildPerformance() {
    auto* group = new QGroupBox(tr("Performance"));
    auto* column = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    const QString tip = tr("Favor Memory or Speed");
    m_speedSlider = new QSlider(Qt::Horizontal);
    m_speedSlider->setRange(0, 100);
    m_speedSlider->setTickPosition(QSlider::TicksBelow);
    m_speedSlider->setTickInterval(25);
    m_speedSlider->setToolTip(tip);
    row->addWidget(tipLabel(tr("Memory"), tip));
    row->addWidget(m_speedSlider);
    row->addWidget(tipLabel(tr("Speed"), tip));
    column->addLayout(row);
    m_progressivePreviewCheck = new QCheckBox(tr("Use progressive preview"));
    m_progressivePreviewCheck->setToolTip(
        tr("Uncheck this box if you want to disable the progressive refinement in the preview"));
    column->addWidget(m_progressivePreviewCheck);
    return group;
}

QGroupBox* PreferencesDialog::buildTransparency() {
    m_transparencyGroup = new QGroupBox(tr("Transparency Settings"));
    auto* column = new QVBoxLayout(m_transparencyGroup);
    auto* row = new QHBoxLayout;
    const QString styleTip = tr("Changes the way the background is drawn on images with transparency");
    m_styleCombo = new QComboBox;
    // The position in this list is the number stored as PreviewMatte, and
    // FillBackgroundStyleImages supplies its icons in the same order. Index 0, Grid, is also the
    // one that enables the checkerboard group.
    m_styleCombo->addItems({tr("Grid"), tr("Black"), tr("Gray"), tr("White")});
    m_styleCombo->setToolTip(styleTip);
    row->addWidget(tipLabel(tr("Style: "), styleTip));
    row->addWidget(m_styleCombo);
    row->addStretch();
    column->addLayout(row);

    m_checkerboardGroup = new QGroupBox(tr("Checkerboard"));
    auto* grid = new QGridLayout(m_checkerboardGroup);
    m_checkerColor1 = new ColorControl(1, tr("Color 1"), tr("Color 1"), false);
    m_checkerColor2 = new ColorControl(2, tr("Color 2"), tr("Color 2"), false);
    // Both controls get the host and the general filter, either of which may be null here.
    for (ColorControl* control : {m_checkerColor1, m_checkerColor2}) {
        control->attach({hostOf(m_general), m_general});
        if (control->layout())
            control->layout()->setContentsMargins(3, 1, 3, 1);
    }
    grid->addWidget(m_checkerColor1, 0, 0);
    grid->addWidget(m_checkerColor2, 1, 0);
    grid->setColumnMinimumWidth(1, 30);
    auto* sizeRow = new QHBoxLayout;
    const QString sizeTip = tr("Size of squares in checkerboard pattern");
    m_gridSizeEdit = new SliderEditBox;
    m_gridSizeEdit->setIntRange(2, 30);
    m_gridSizeEdit->setToolTip(sizeTip);
    m_gridSizeEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sizeRow->addWidget(tipLabel(tr("Grid Size (pixels)"), sizeTip));
    sizeRow->addWidget(m_gridSizeEdit);
    sizeRow->addStretch();
    grid->addLayout(sizeRow, 0, 2);
    QPushButton* reset =
        addButton(tr("Reset to Default"), tr("Reset the checkerboard parameters to the factory default"));
    reset->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(reset, &QPushButton::clicked, this, &PreferencesDialog::ResetCheckerboardToDefaults);
    grid->addWidget(reset, 1, 2);
    column->addWidget(m_checkerboardGroup);
    return m_transparencyGroup;
}

QGroupBox* PreferencesDialog::buildUserFolder() {
    auto* group = new QGroupBox(tr("User Folder"));
    auto* column = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    m_userFolderEdit = new QLineEdit;
    // The field shows a pending choice. The buttons below change its text, and OnOk compares it
    // with the stored folder to see whether anything is to be moved.
    m_userFolderEdit->setReadOnly(true);
    row->addWidget(new QLabel(tr("Location")));
    row->addWidget(m_userFolderEdit, 10);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* learn = addButton(
        tr("Learn More"), tr("Learn more about syncing your user content across multiple computers"));
    QPushButton* reset = addButton(tr("Default"), tr("Use the local user folder to store user content"));
    QPushButton* change = addButton(
        tr("Change..."),
        tr("Change the user folder to a shared location to sync user content across multiple computers"));
    connect(learn, &QPushButton::clicked, this, &PreferencesDialog::OnLearnMore);
    connect(reset, &QPushButton::clicked, this, &PreferencesDialog::OnResetUserFolder);
    connect(change, &QPushButton::clicked, this, &PreferencesDialog::OnChangeUserFolder);
    buttons->addWidget(learn);
    buttons->addWidget(reset);
    buttons->addWidget(change);
    column->addLayout(buttons);
    return group;
}

QGroupBox* PreferencesDialog::buildMiscellaneous() {
    IHostAdapter* host = hostOf(m_general);
    auto* group = new QGroupBox(tr("Miscellaneous"));
    auto* column = new QVBoxLayout(group);
    m_outputInNewLayerCheck = new QCheckBox(tr("Output in New Layer"));
    m_outputInNewLayerCheck->setToolTip(
        tr("Disables the feature that renders the output of the filter to a new layer"));
    // Without a host, or with one that cannot make layers, the box is greyed out, but its state is
    // still read and stored.
    m_outputInNewLayerCheck->setEnabled(host && host->canOutputToNewLayer());
    column->addWidget(m_outputInNewLayerCheck);
    m_statisticsCheck = new QCheckBox(tr("Participate in the Product Improvement Program"));
    m_statisticsCheck->setToolTip(tr("Send anonymous usage statistics to help us improve this product"));
    column->addWidget(m_statisticsCheck);

    // The dialog is given as parent right away because the slider joins a layout only for
    // batch-capable hosts; otherwise nothing would own it.
    m_jpegQualitySlider = new QSlider(Qt::Horizontal, this);
    m_jpegQualitySlider->setRange(0, 100);
    m_jpegQualitySlider->setTickPosition(QSlider::TicksBelow);
    m_jpegQualitySlider->setTickInterval(10);
    const QString jpegTip = tr("JPEG Compression Level: left for high compression, right for high quality ");
    m_jpegQualitySlider->setToolTip(jpegTip);
    if (host && host->isBatchCapable()) {
        auto* row = new QHBoxLayout;
        row->addWidget(tipLabel(tr("JPEG Quality: Low"), jpegTip));
        row->addWidget(m_jpegQualitySlider);
        row->addWidget(tipLabel(tr("High"), jpegTip));
        column->addLayout(row);
    } else {
        // Not shown, but OK stores the value it was loaded with.
        m_jpegQualitySlider->hide();
    }

    auto* importRow = new QHBoxLayout;
    QPushButton* import = addButton(tr("Import"), tr("Import user presets from the previous version"));
    connect(import, &QPushButton::clicked, this, &PreferencesDialog::doUpdate);
    m_importLabel = new QLabel;
    importRow->addWidget(import);
    importRow->addWidget(m_importLabel);
    importRow->addStretch();
    column->addLayout(importRow);

    auto* noticeRow = new QHBoxLayout;
    m_resetNotificationsButton = addButton(QObject::tr("Reset Notifications"), QString());
    connect(m_resetNotificationsButton, &QPushButton::clicked, this, &PreferencesDialog::ResetWarnings);
    m_notificationsLabel = new QLabel;
    noticeRow->addWidget(m_resetNotificationsButton);
    noticeRow->addWidget(m_notificationsLabel);
    noticeRow->addStretch();
    column->addLayout(noticeRow);
    return group;
}

// Loads the controls from the settings and then refreshes what depends on them: the notification
// state, the style icons, the style selection and the checkerboard group. The icons come after the
// colours because they are painted with them.
void PreferencesDialog::ReadSettings() {
    {
        QSettings settings;
        m_speedSlider->setValue(settings.value(prefs::FavorSpeedFactor, 50).toInt());
        m_jpegQualitySlider->setValue(settings.value(prefs::JPEGCompressionLevel, 80).toInt());
        // The two keys above lie at the top level; those from here on lie in the FilterDialog
        // group, with the progressive preview one level deeper in the product's own group.
        settings.beginGroup(prefs::FilterDialog);
        m_statisticsCheck->setChecked(settings.value(prefs::AnalyticsEnabled, false).toBool());
        settings.beginGroup(productSubgroup(m_general));
        m_progressivePreviewCheck->setChecked(settings.value(prefs::UseProgressivePreview, true).toBool());
        m_importLabel->setText(tr("Import user presets from the previous version."));
        // Leaves the product group only, so the keys below are again read from FilterDialog.
        settings.endGroup();
        emit setBackgroundColor(3, settings.value(prefs::CustomMatteColor, QLatin1String(kDefaultMatte)));
        emit setBackgroundColor(
            1, settings.value(prefs::PreviewCheckerboardColor1, QLatin1String(kDefaultColor1)));
        emit setBackgroundColor(
            2, settings.value(prefs::PreviewCheckerboardColor2, QLatin1String(kDefaultColor2)));
        // A number that matches no style selects nothing at first, and selectStyleIfNone then
        // falls back to Grid. With four styles, a stored 3 gives White and a stored 4 ends up as
        // Grid.
        const int matte = settings.value(prefs::PreviewMatte, 0).toInt();
        m_styleCombo->setCurrentIndex(matte >= 0 && matte < m_styleCombo->count() ? matte : -1);
        m_gridSizeEdit->setIntValue(settings.value(prefs::PreviewCheckerboardSize, 8).toInt());
        // The key can hold 2 when a derived dialog stored it, so any positive number counts as
        // checked.
        m_outputInNewLayerCheck->setChecked(settings.value(prefs::OutputOnNewLayer, 1).toInt() > 0);
        LoadExtraSettings(settings);
        settings.endGroup();
    }
    m_userFolderEdit->setText(userFolderSetting());
    ReadWarnings();
    FillBackgroundStyleImages(m_styleCombo);
    selectStyleIfNone();
    m_checkerboardGroup->setEnabled(m_styleCombo->currentIndex() == 0);
}

// Keeps a style selected at all times. Signals are blocked because UpdateUI is connected to the
// index and itself calls this method; the callers set the checkerboard group's state right
// afterwards, so nothing is missed.
void PreferencesDialog::selectStyleIfNone() {
    if (m_styleCombo->currentIndex() == -1) {
        const QSignalBlocker block(m_styleCombo);
        m_styleCombo->setCurrentIndex(0);
    }
}

// Settles the folder question first, since it can still call the whole thing off, then stores the
// settings, then announces a changed folder and closes the dialog.
void PreferencesDialog::OnOk() {
    const QString stored = userFolderSetting();
    bool moved = false;
    if (stored != m_userFolderEdit->text()) {
        switch (preferencesQuestions().askCopyToNewFolder(this)) {
        case FolderCopyAnswer::Cancel:
            // Nothing has been written yet, so the dialog simply stays open with its edits intact.
            return;
        case FolderCopyAnswer::NoCopy:
            // The new folder is used as it is; the old content stays where it was.
            moved = true;
            break;
        case FolderCopyAnswer::Copy: {
            const QString from = settingsFolderUnder(stored);
            const QString to = settingsFolderUnder(m_userFolderEdit->text());
            QStringList folders, files;
            collectUserFolderCopy(from, to, folders, files);
            moved = copyUserFolderContents(from, to, folders, files);
            // After a failed copy the old path returns to the field, so the write further down
            // keeps the old folder and no change is announced. The other preferences are still
            // saved.
            if (!moved)
                m_userFolderEdit->setText(stored);
            break;
        }
        }
    }
    // Typing commits; a stored size outside the offered range stays as it was.
    if (m_gridSizeEdit->text() != QString::number(m_gridSizeEdit->intValue()))
        m_gridSizeEdit->commitText();
    {
        QSettings settings;
        settings.setValue(prefs::FavorSpeedFactor, m_speedSlider->value());
        settings.setValue(prefs::JPEGCompressionLevel, m_jpegQualitySlider->value());
        settings.beginGroup(prefs::FilterDialog);
        settings.beginGroup(productSubgroup(m_general));
        settings.setValue(prefs::UseProgressivePreview, m_progressivePreviewCheck->isChecked());
        // Back to the FilterDialog group, where the remaining shared keys are read from.
        settings.endGroup();
        settings.setValue(prefs::CustomMatteColor, colorToString(m_customMatteColor));
        settings.setValue(prefs::PreviewCheckerboardColor1, colorToString(m_checkerColor1->color()));
        settings.setValue(prefs::PreviewCheckerboardColor2, colorToString(m_checkerColor2->color()));
        settings.setValue(prefs::PreviewMatte, m_styleCombo->currentIndex());
        settings.setValue(prefs::PreviewCheckerboardSize, m_gridSizeEdit->intValue());
        settings.setValue(prefs::OutputOnNewLayer, m_outputInNewLayerCheck->isChecked() ? 1 : 0);
        // With the box unchecked and no stored answer, the key stays absent, so a user who never
        // chose is not recorded as having refused.
        if (settings.contains(prefs::AnalyticsEnabled) || m_statisticsCheck->isChecked()) {
            settings.setValue(prefs::AnalyticsEnabled, m_statisticsCheck->isChecked());
            // Runs on each OK that stores a refusal, not just on the one that changes the answer,
            // and only if a deleter has been set.
            if (!m_statisticsCheck->isChecked() && pendingReportsDeleter())
                pendingReportsDeleter()();
        }
        // Called last and with the FilterDialog group still open, so a derived dialog can replace
        // a value written above, as the output layer choice does.
        SaveExtraSettings(settings);
        settings.endGroup();
    }
    // A new settings object is used because this key lies at the top level, outside the groups.
    // The path is written even when it has not changed.
    QSettings().setValue(prefs::UserFolder, m_userFolderEdit->text());
    // Sent after the path is stored, so a listener that reads the setting finds the new folder.
    if (moved)
        emit UserFolderPathChanged();
    accept();
}

// The two hooks do nothing here; a derived dialog overrides them to handle further keys in the
// open group.
void PreferencesDialog::SaveExtraSettings(QSettings&) {}
void PreferencesDialog::LoadExtraSettings(QSettings&) {}

// Paints a 24 by 24 icon for each style: a black outer line, a white line inside it, and a 20 by
// 20 field filled with the style's colour. Null stands for the dialog's own style box.
void PreferencesDialog::FillBackgroundStyleImages(QComboBox* control) {
    QComboBox* list = control ? control : m_styleCombo;
    list->setIconSize(QSize(24, 24));
    QImage base(24, 24, QImage::Format_RGB32);
    base.fill(Qt::black);
    {
        // The inner scope ends the painter before the image is copied for the swatches.
        QPainter p(&base);
        p.fillRect(1, 1, 22, 22, Qt::white);
        p.fillRect(2, 2, 20, 20, Qt::black);
    }
    const auto swatch = [&](const QColor& fill) {
        QImage image = base.copy();
        QPainter p(&image);
        p.fillRect(2, 2, 20, 20, fill);
        return image;
    };
    // The field is filled with the first colour and two 10 by 10 squares on the diagonal get the
    // second: pixels 2 to 11 and 12 to 21 in both directions. The result is a two by two
    // checkerboard.
    QImage grid = swatch(opaqueQColor(m_checkerColor1->color()));
    {
        const QColor second = opaqueQColor(m_checkerColor2->color());
        QPainter p(&grid);
        p.fillRect(2, 2, 10, 10, second);
        p.fillRect(12, 12, 10, 10, second);
    }
    // The order follows the entries of the style box. The base image serves as Black because its
    // field is already black.
    const QImage icons[] = {grid, base, swatch(QColor(160, 160, 164)), swatch(Qt::white)};
    // The count is checked because the caller may pass a box with fewer than four entries.
    for (int i = 0; i < 4 && i < list->count(); ++i)
        list->setItemIcon(i, QIcon(QPixmap::fromImage(icons[i])));
}

// Runs when the style or either checkerboard colour changes, and repaints the icons so that Grid
// shows the current colours.
void PreferencesDialog::UpdateUI() {
    FillBackgroundStyleImages(m_styleCombo);
    selectStyleIfNone();
    m_checkerboardGroup->setEnabled(m_styleCombo->currentIndex() == 0);
}

// Sends the defaults through the same signal as ReadSettings. Only the controls change, so Cancel
// still discards the reset; the matte colour is left alone.
void PreferencesDialog::ResetCheckerboardToDefaults() {
    emit setBackgroundColor(1, QLatin1String(kDefaultColor1));
    emit setBackgroundColor(2, QLatin1String(kDefaultColor2));
    // The same default as in ReadSettings; the two have to be changed together.
    m_gridSizeEdit->setIntValue(8);
    UpdateUI();
}

// Writes to the settings immediately, so Cancel does not bring the dismissals back. ReadWarnings
// then updates the label and disables the button.
void PreferencesDialog::ResetWarnings() {
    {
        QSettings settings;
        settings.beginGroup(prefs::NotificationDismiss);
        settings.setValue(prefs::NotificationCritical, false);
        settings.setValue(prefs::NotificationWarning, false);
        settings.setValue(prefs::NotificationTip, false);
    }
    ReadWarnings();
}

void PreferencesDialog::ReadWarnings() {
    QSettings settings;
    settings.beginGroup(prefs::NotificationDismiss);
    // One dismissed kind is enough to enable the button; missing keys count as not dismissed.
    const bool dismissed = settings.value(prefs::NotificationCritical, false).toBool() ||
                           settings.value(prefs::NotificationWarning, false).toBool() ||
                           settings.value(prefs::NotificationTip, false).toBool();
    m_resetNotificationsButton->setEnabled(dismissed);
    m_notificationsLabel->setText(dismissed ? QObject::tr("Reset dismissal of all notifications.")
                                            : QObject::tr("All notifications are currently set to show."));
}

// Changes only the text in the field; copying and storing wait for OnOk. An empty answer leaves
// the field as it was.
void PreferencesDialog::OnChangeUserFolder() {
    QString folder = preferencesQuestions().chooseFolder(this, m_userFolderEdit->text());
    if (folder.isEmpty())
        return;
    // Choosing a settings folder itself gives back the user folder above it.
    const int at = folder.lastIndexOf(BaseGraphicsApplication::formerCompanyName(), -1, Qt::CaseInsensitive);
    if (at >= 0)
        folder.truncate(at);
    m_userFolderEdit->setText(QDir::toNativeSeparators(folder));
}

// Like a chosen folder, this is only a proposal: if it differs from the stored path, OnOk asks
// whether to copy the content.
void PreferencesDialog::OnResetUserFolder() {
    m_userFolderEdit->setText(roamingAppDataPath());
}

void PreferencesDialog::OnLearnMore() {
    const QString address = tr("%1/docs/ChangeUserFolder").arg(documentationSite());
    const QUrl url(address);
    // The address is opened only if it is https, since the site comes from the settings. With no
    // site stored it becomes "/docs/ChangeUserFolder", which has no scheme, and the notice appears
    // without an attempt to open it.
    if (url.scheme() != QLatin1String("https") || !preferencesQuestions().openUrl(url))
        preferencesQuestions().notice(this, tr("Unable to open '%1'.").arg(address));
}

// Imports the legacy presets for each short name of the filter and gathers the results in one
// report. Files whose target already exists are skipped, so the button can be pressed repeatedly.
void PreferencesDialog::doUpdate() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString report;
    bool written = false;
    GeneralFilter* general = m_general;
    if (general && general->filter()) {
        for (const QString& name : general->filter()->shortNames()) {
            if (importLegacyPresets(general, name, report))
                written = true;
        }
    }
    {
        QSettings settings;
        settings.beginGroup(prefs::FilterDialog);
        // Set after the loop because importLegacyPresets reads this flag for each name; set
        // earlier, it would give a first import the wording of a repeated one.
        settings.setValue(prefs::UserSettingsImported, true);
    }
    // Restored before the report opens, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!report.isEmpty())
        preferencesQuestions().showReport(this, report);
    // Sent once for the whole run, however many presets were written, and only after the report
    // has been shown.
    if (written)
        emit newUserSettingsAdded();
}

} // namespace lustrane
