/*
 * Creates the upload dialog, fills its form from the stored choices and puts everything away when
 * it goes. The constructor makes the client, queues the first sign-in step or the rejection, and
 * only then builds the form, so the queued step finds its widgets in place. Form and destructor
 * share one settings group and the same keys: what buildForm() reads, the destructor writes back.
 * The destructor then deletes the client, removes the temporary files and last shows the collected
 * errors.
 */
#include "upload/ToFlickrDialog.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/GeneralFilter.h"
#include "filter/ProductNames.h"
#include "render/IHostAdapter.h"
#include "upload/QtFlickr.h"
#include "upload/TokenStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace lustrane {

namespace {

// Opens the group on the caller's own object and leaves it open, so later keys are relative to it:
// "tags" is stored as "Flickr/tags". The group lasts as long as that object.
QSettings& flickrGroup(QSettings& settings) {
    settings.beginGroup(QStringLiteral("Flickr"));
    return settings;
}

// The dialog's banner: the service's two dots and the title.
QPixmap headerPicture(const QString& title) {
    QPixmap picture(420, 56);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 99, 220));
    // A 24 pixel dot at 16 is centred in the height of 56. The second starts at 44, which leaves a
    // gap of 4 pixels after the first ends at 40.
    painter.drawEllipse(QRectF(16, 16, 24, 24));
    painter.setBrush(QColor(255, 0, 132));
    painter.drawEllipse(QRectF(44, 16, 24, 24));
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    // The title may run from 84 to 414, inside the picture's width of 420.
    painter.drawText(QRectF(84, 0, 330, 56), Qt::AlignVCenter | Qt::AlignLeft, title);
    return picture;
}

// The label has no parent yet; it gets the dialog as its owner when the layout that holds it is
// installed.
QLabel* rightLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Bases are initialised before members, so the image I/O is taken from the argument before the
// move empties it. m_tokens reads the moved-to member instead, which relies on m_environment being
// declared ahead of it in the class.
ToFlickrDialog::ToFlickrDialog(QWidget* parent, const QList<int>& ids, UploadEnvironment environment)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      RenderAndSaveToDiskDelegate(nullptr, QString(), QString(),
                                  environment.imageIO ? environment.imageIO : makeImageIO(), nullptr),
      m_environment(std::move(environment)),
      m_tokens(m_environment.tokens ? m_environment.tokens : &flickrTokenStore()), imageIds(ids) {
    setWindowTitle(BaseGraphicsApplication::productName() + tr(": Upload to Flickr"));
    m_host = hostAdapter();

    flickr = new QtFlickr(m_environment.service, this);
    connect(flickr, &QtFlickr::requestFinished, this, &ToFlickrDialog::requestFinished);

    // Comes before the read below, so that a token it puts into the store already counts as a
    // stored sign-in.
    moveLegacyToken(*m_tokens);
    if (!m_tokens->read().isEmpty()) {
        // Queued rather than called: Authenticate() uses storeNoteLabel, which is still null until
        // buildForm() has run further down.
        QTimer::singleShot(0, this, &ToFlickrDialog::Authenticate);
    } else {
        // The question belongs to the parent window because this dialog is not shown yet. It
        // blocks the constructor until it is answered, and either answer is then acted on from the
        // event loop.
        const auto answer =
            QMessageBox::question(parent, tr("Authorize for Flickr Access"),
                                  tr("You need to authorize this product on Flickr so it can upload your "
                                     "photos.\nPress OK to launch "
                                     "the authorization or Cancel to go back."),
                                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer == QMessageBox::Ok)
            QTimer::singleShot(0, this, &ToFlickrDialog::Authenticate);
        else
            QTimer::singleShot(0, this, &QDialog::reject);
    }

    // Has to be set before buildForm(), which puts it into the group page's link.
    groupId = m_environment.service.groupId;
    buildForm();
    connect(flickr, &QtFlickr::uploadProgress, this, &ToFlickrDialog::uploadUpdateSlot);
}

// Lays out a two-column grid, with captions on the left and controls on the right. Rows 0 to 6 are
// the form itself, and addOutcomeRows() adds rows 7 to 9. The widgets are made without a parent
// and pass to the dialog with setLayout() at the end. The settings object must live through the
// whole method, as the check box helper reads from it.
void ToFlickrDialog::buildForm() {
    QSettings settings;
    flickrGroup(settings);
    const QString product = BaseGraphicsApplication::productName();
    const QString web = m_environment.service.webUrl.toString();

    grid = new QGridLayout;
    grid->setVerticalSpacing(20);

    userLabel = new QLabel(tr("Hello      "));
    userLabel->setObjectName(QStringLiteral("userLabel"));
    auto* changeButton = new QPushButton(tr("Change"));
    changeButton->setObjectName(QStringLiteral("changeButton"));
    changeButton->setAutoDefault(false);
    connect(changeButton, &QPushButton::clicked, this, &ToFlickrDialog::ChangeUser);
    auto* userRow = new QHBoxLayout;
    userRow->addWidget(userLabel);
    userRow->addWidget(changeButton);
    grid->addWidget(rightLabel(tr("Welcome:")), 0, 0);
    grid->addLayout(userRow, 0, 1);
    // Without a running credential store the sign-in lasts for this run only: say so.
    storeNoteLabel = new QLabel(tr("No protected credential store is running: the sign-in is kept until the "
                                   "program ends, and you will be asked to authorize again next time."));
    storeNoteLabel->setObjectName(QStringLiteral("storeNoteLabel"));
    storeNoteLabel->setWordWrap(true);
    // Only the first state: Authenticate() and getTokenDone() set it again, since the store may
    // have changed its answer by then.
    storeNoteLabel->setVisible(!m_tokens->persistent());
    grid->addWidget(storeNoteLabel, 1, 1);

    photosetCombo = new QComboBox;
    photosetCombo->setObjectName(QStringLiteral("photosetCombo"));
    photosetCombo->setEditable(true);
    // The combo box has no items at this point, so the stored name goes in as edit text and not as
    // a selection.
    photosetCombo->setEditText(settings.value(QStringLiteral("Photoset")).toString());
    grid->addWidget(rightLabel(tr("Photoset:")), 2, 0);
    grid->addWidget(photosetCombo, 2, 1);

    // Makes a check box whose state comes from the given key, or from the fallback while nothing
    // is stored. The object name is for finding the widget and plays no part in the settings.
    const auto check = [&](const QString& text, const char* name, const char* key, bool fallback) {
        auto* box = new QCheckBox(text);
        box->setObjectName(QLatin1String(name));
        box->setChecked(settings.value(QLatin1String(key), fallback).toBool());
        return box;
    };
    publicCheck = check(tr("Public"), "publicCheck", "Public", true);
    friendsCheck = check(tr("Friends"), "friendsCheck", "Friends", false);
    familyCheck = check(tr("Family"), "familyCheck", "Family", false);
    groupPoolCheck = check(tr("Add to %1 group pool").arg(product), "groupPoolCheck", "AddToOurGroup", true);
    groupPoolCheck->setToolTip(tr("Add your photos to the %1 group pool").arg(product));
    // Even while hidden, the box keeps its stored state, and the destructor writes that state
    // back.
    groupPoolCheck->hide();
    // The pieces are joined as plain text, so the web address must end in a slash. The trailing
    // slash here lets addOutcomeRows() append "pool/" in the same way.
    const QString groupPage = web + QStringLiteral("groups/") + groupId + QStringLiteral("/");
    joinGroupLabel =
        new QLabel(tr("Share your pictures! ") +
                   QStringLiteral("<a href=\"%1\">%2</a>").arg(groupPage, tr("Join our Group!")));
    joinGroupLabel->setObjectName(QStringLiteral("joinGroupLabel"));
    joinGroupLabel->hide();
    connect(joinGroupLabel, &QLabel::linkActivated, this, &ToFlickrDialog::launchGroupPage);
    auto* viewers = new QHBoxLayout;
    viewers->addWidget(publicCheck);
    viewers->addSpacing(20);
    viewers->addWidget(friendsCheck);
    viewers->addSpacing(20);
    viewers->addWidget(familyCheck);
    viewers->addStretch();
    auto* permissions = new QVBoxLayout;
    permissions->addLayout(viewers);
    permissions->addWidget(groupPoolCheck);
    permissions->addWidget(joinGroupLabel);
    auto* permissionLabel = new QLabel(tr("Permission:"));
    permissionLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(permissionLabel, 3, 0);
    grid->addLayout(permissions, 3, 1);

    sizeCombo = new QComboBox;
    sizeCombo->setObjectName(QStringLiteral("sizeCombo"));
    // Each entry carries its pixel length as item data, with -1 for the original size.
    sizeCombo->addItem(tr("Original"), -1);
    sizeCombo->addItem(tr("Large (1600 pixels long)"), 1600);
    sizeCombo->addItem(tr("Medium (640 pixels long)"), 640);
    sizeCombo->addItem(tr("Small (320 pixels long)"), 320);
    const int sizeIndex = settings.value(QStringLiteral("resizeIndex"), 2).toInt();
    // A stored index outside 0 to 3, such as 7 or -1, falls back to 2, the small step above the
    // last entry: 640 pixels. The bound of 4 has to follow the number of entries added above.
    sizeCombo->setCurrentIndex(sizeIndex >= 0 && sizeIndex < 4 ? sizeIndex : 2);
    sizeCombo->setSizePolicy(QSizePolicy::Maximum, sizeCombo->sizePolicy().verticalPolicy());
    grid->addWidget(rightLabel(tr("Size:")), 4, 0);
    grid->addWidget(sizeCombo, 4, 1);

    tagsEdit = new QLineEdit(settings.value(QStringLiteral("tags")).toString());
    tagsEdit->setObjectName(QStringLiteral("tagsEdit"));
    autoTagCheck = check(tr("Auto"), "autoTagCheck", "AddOurTag", true);
    autoTagCheck->setToolTip(tr("Tag your pictures with \"%1\"").arg(product));
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(tagsEdit);
    tagRow->addWidget(autoTagCheck);
    grid->addWidget(rightLabel(tr("Tag:")), 5, 0);
    grid->addLayout(tagRow, 5, 1);

    uploadButton = new QPushButton(tr("Upload"));
    uploadButton->setObjectName(QStringLiteral("uploadButton"));
    // Stays disabled until checkTokenDone() has confirmed a token with write permission. Until
    // then Cancel is the default button, so Enter cannot start an upload.
    uploadButton->setEnabled(false);
    connect(uploadButton, &QPushButton::clicked, this, &ToFlickrDialog::ProcessAndUpload);
    cancelButton = new QPushButton(tr("Cancel"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &ToFlickrDialog::cancelUpload);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(uploadButton);
    grid->addLayout(buttons, 6, 1);

    addOutcomeRows(groupPage, web);

    auto* header = new QLabel;
    header->setPixmap(headerPicture(tr("Upload to Flickr")));
    header->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(10);
    layout->addWidget(header);
    layout->addLayout(grid);
    // Keeps the window at the size its layout asks for, so it grows and shrinks as hidden rows
    // come and go, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setLayout(layout);
}

// The rows shown once an upload runs: its progress, then where to see the pictures.
void ToFlickrDialog::addOutcomeRows(const QString& groupPage, const QString& web) {
    waitLabel = rightLabel(tr("While you\n  wait..."));
    waitLabel->hide();
    poolLinkLabel =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(groupPage + QStringLiteral("pool/"), tr("See what others are doing!")));
    poolLinkLabel->setObjectName(QStringLiteral("poolLinkLabel"));
    // This link is opened by the label itself, whereas the one to the user's pictures goes through
    // linkClicked().
    poolLinkLabel->setOpenExternalLinks(true);
    poolLinkLabel->hide();
    grid->addWidget(waitLabel, 7, 0);
    grid->addWidget(poolLinkLabel, 7, 1);
    allDoneLabel = rightLabel(tr("All done!"));
    allDoneLabel->setObjectName(QStringLiteral("allDoneLabel"));
    allDoneLabel->hide();
    flickrLinkLabel = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(web, tr("Click here to see your pictures in Flickr!")));
    flickrLinkLabel->setObjectName(QStringLiteral("flickrLinkLabel"));
    flickrLinkLabel->hide();
    connect(flickrLinkLabel, &QLabel::linkActivated, this, &ToFlickrDialog::linkClicked);
    grid->addWidget(allDoneLabel, 8, 0);
    grid->addWidget(flickrLinkLabel, 8, 1);
    progressLabel = new QLabel(tr("Progress:"));
    progressBar = new QProgressBar;
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressLabel->hide();
    progressBar->hide();
    grid->addWidget(progressLabel, 9, 0);
    grid->addWidget(progressBar, 9, 1);
}

// Saves the choices however the dialog ended, so a cancelled run keeps them too. The inner block
// closes the settings object before the error box can hold up the rest of the destructor.
ToFlickrDialog::~ToFlickrDialog() {
    {
        QSettings settings;
        flickrGroup(settings);
        settings.setValue(QStringLiteral("Family"), familyCheck->isChecked());
        settings.setValue(QStringLiteral("Friends"), friendsCheck->isChecked());
        settings.setValue(QStringLiteral("Public"), publicCheck->isChecked());
        settings.setValue(QStringLiteral("AddOurTag"), autoTagCheck->isChecked());
        settings.setValue(QStringLiteral("AddToOurGroup"), groupPoolCheck->isChecked());
        // Stores the position and not the pixel length, so reordering the entries in buildForm()
        // would change what a saved value means.
        settings.setValue(QStringLiteral("resizeIndex"), sizeCombo->currentIndex());
        settings.setValue(QStringLiteral("Photoset"), photoSetText());
        settings.setValue(QStringLiteral("tags"), tagsEdit->text());
    }
    // No reply may arrive while the box below runs its loop.
    delete flickr;
    // The client is a child of the dialog. Deleting it here takes it off the child list, so
    // QObject's own clean-up does not delete it a second time.
    flickr = nullptr;
    removeTemporaryFiles();
    if (!uploadErrors.isEmpty())
        QMessageBox::information(this, ProductNames::messageBoxTitle() + tr(": Upload Errors"),
                                 uploadErrors, QMessageBox::Ok);
}

// The environment's host wins over the filter service's. The result is null when there is no
// service or its adapter is not an IHostAdapter, so callers must allow for that.
IHostAdapter* ToFlickrDialog::hostAdapter() const {
    if (m_environment.host)
        return m_environment.host;
    GeneralFilter* service = currentGeneralFilter();
    return service ? dynamic_cast<IHostAdapter*>(service->hostAdapter()) : nullptr;
}

QString ToFlickrDialog::temporaryFolder() const {
    return m_temporary ? m_temporary->path() : QString();
}

// Takes the text as typed, which need not match an entry of the list.
QString ToFlickrDialog::photoSetText() const {
    return photosetCombo->lineEdit() ? photosetCombo->lineEdit()->text() : photosetCombo->currentText();
}

// The result of the removal is ignored, so a path whose file has already gone does no harm.
void ToFlickrDialog::removeFile(const QString& path) {
    if (!path.isEmpty())
        QFile::remove(path);
}

// Covers the file being sent, those still waiting and then the folder with whatever is left in it.
// The paths are not cleared, but a second call finds nothing more to remove.
void ToFlickrDialog::removeTemporaryFiles() {
    removeFile(currentUploadFile);
    for (const QtfUploadRequest& upload : pendingUploads)
        removeFile(upload.file);
    if (m_temporary)
        m_temporary->remove();
}

// The close button takes the same route as Cancel. Ignoring the event keeps Qt from closing the
// window by itself, so that decision stays with cancelUpload().
void ToFlickrDialog::closeEvent(QCloseEvent* event) {
    cancelUpload();
    event->ignore();
}

} // namespace lustrane
