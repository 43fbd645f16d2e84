#pragma once

#include "render/delegates/RenderAndSaveToDiskDelegate.h"
#include "render/final/Renderer.h"
#include "upload/FlickrService.h"
#include "upload/FlickrTypes.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

namespace lustrane {

class IHostAdapter;
class QtFlickr;
class TokenStore;

// What an upload dialog works with; the defaults are the application's own.
struct UploadEnvironment {
    FlickrService service = FlickrService::fromSettings();
    IHostAdapter* host = nullptr;      // null: the filter service's
    Renderer::FilterMaker makeFilter;  // null: the filter service's
    std::shared_ptr<IImageIO> imageIO; // null: the application's
    TokenStore* tokens = nullptr;      // null: the process's store
    QString temporaryParent;           // null: the system's temporary folder
};

// Signs the user in to the photo service, takes their choices (photo set, viewers,
// size, tags), renders each image to a temporary JPEG and uploads it. It is the
// render delegate of its own run. Its temporary files go when their upload is
// answered, and all that are left go with the dialog.
class ToFlickrDialog : public QDialog, public RenderAndSaveToDiskDelegate {
    Q_OBJECT
public:
    ToFlickrDialog(QWidget* parent, const QList<int>& imageIds, UploadEnvironment environment = {});
    ~ToFlickrDialog() override;

    // The folder of this dialog's temporary files (empty before the first run).
    QString temporaryFolder() const;

    bool isAborted() override;
    void setProgress(double fraction) override;
    bool beginRendering(const QStringList& names) override;
    void beginImage(int index, const QString& name, const ParameterMap& parameters) override;
    BufferPtr loadImage(QString& errors, PixelFormat& layout, Rect& imageBounds, Rect& wholeImageBounds,
                        Rect& maskRect) override;
    int maxOutputSize() override;
    void saveImage(const BufferPtr& output, VTResult result, QString& errors) override;
    void endRendering(const QString& errors) override;
    QString outputFileName(const QString& inputPath) override;

public slots:
    // Escape as well as Cancel: a run in progress stops and its files go.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void requestFinished(int reqId, lustrane::QtfResponse data, lustrane::QtfError err, void* userData);
    void addToGroupDone();
    void getGroupListDone(lustrane::QtfError& err, lustrane::QtfResponse& data);
    void getPhotoSetListDone(lustrane::QtfError& err, lustrane::QtfResponse& data);
    void RequestGroupList();
    void Authenticate();
    void ChangeUser();
    void ProcessAndUpload();
    void cancelUpload();
    void uploadUpdateSlot(int percent);
    void launchGroupPage(const QString& link);
    void AddToOurGroup();
    void linkClicked(const QString& link);

private:
    void buildForm();
    void addOutcomeRows(const QString& groupPage, const QString& web);
    IHostAdapter* hostAdapter() const;
    void showFlickrError(const QString& firstLine, int padding, const QString& message);
    void getFrobDone(const QtfError& err, const QtfResponse& data);
    void getTokenDone(const QtfError& err, const QtfResponse& data);
    void checkTokenDone(const QtfError& err, const QtfResponse& data);
    void uploadDone(const QtfError& err, const QtfResponse& data);
    void AddToPhotoSet(const QString& photoId);
    void createPhotoSetDone(const QtfError& err, const QtfResponse& data);
    void photoSetStep();
    void ShowAllDone();
    void startNextUpload();
    // Leaves the uploading phase when every image is saved (or skipped) and answered.
    void finishUploadingWhenComplete();
    void removeFile(const QString& path);
    void removeTemporaryFiles();
    QString photoSetText() const;

    UploadEnvironment m_environment;
    TokenStore* m_tokens;
    std::unique_ptr<QTemporaryDir> m_temporary;

    QtFlickr* flickr = nullptr;
    QGridLayout* grid = nullptr;
    QLabel* userLabel = nullptr;
    QLabel* storeNoteLabel = nullptr;
    QComboBox* photosetCombo = nullptr;
    QLineEdit* tagsEdit = nullptr;
    QCheckBox* autoTagCheck = nullptr;
    QCheckBox* publicCheck = nullptr;
    QCheckBox* friendsCheck = nullptr;
    QCheckBox* familyCheck = nullptr;
    QCheckBox* groupPoolCheck = nullptr;
    QLabel* joinGroupLabel = nullptr;
    QComboBox* sizeCombo = nullptr;
    QPushButton* uploadButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* progressLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* waitLabel = nullptr;
    QLabel* poolLinkLabel = nullptr;
    QLabel* allDoneLabel = nullptr;
    QLabel* flickrLinkLabel = nullptr;
    int renderedCount = 0;
    int uploadedCount = 0;
    int uploadRequestId = 0;
    int getFrobRequestId = -2;
    int getTokenRequestId = -2;
    int checkTokenRequestId = 0;
    int createPhotoSetRequestId = 0;
    int addPhotoRequestId = 0;
    int addToGroupRequestId = 0;
    int photoSetListRequestId = 0;
    int groupListRequestId = 0;
    QString photoSetId;
    QList<QtfUploadRequest> pendingUploads;
    QString currentUploadFile;
    QStringList photoSetQueue;
    QStringList groupQueue;
    bool cancelled = false;
    bool running = false;
    QString uploadErrors;
    QString groupId;
    bool pollGroupMembership = false;
    // Photo-set and group requests sent and not yet answered.
    int organizingInFlight = 0;
    QString ourTag;
    QList<int> imageIds;
};

} // namespace lustrane
