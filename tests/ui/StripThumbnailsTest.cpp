#include "UiTestSupport.h"

#include "tests/render/FakeHostAdapter.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/StripThumbnails.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// An editor's layer: the image has a name ("testhost") but is no file of a batch.
class EditorLayer : public FakeHostAdapter {
public:
    bool isBatchCapable() override { return batch; }
    bool batch = false;
};

} // namespace

// The strip reads its pictures from files; an editor's layer is none and is never reported
// unreadable, while a file that is missing or cut short still is, with the reader's reason.
TEST(StripThumbnailsTest, OnlyTheFilesOfABatchAreReadAndReported) {
    ensureUiApplication();
    QTemporaryDir dir;
    QFile sample(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/landscape.jpg"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QFile cut(dir.path() + QStringLiteral("/cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(sample.read(sample.size() / 3));
    cut.close();
    struct Case {
        const char* what;
        bool batch;
        QString name;
        int notices;
        const char* reason;
    } cases[] = {
        {"the editor's layer", false, QStringLiteral("testhost"), 0, ""},
        {"a missing file of a batch", true, dir.path() + QStringLiteral("/gone.jpg"), 1, "gone.jpg\""},
        {"a file cut short", true, cut.fileName(), 1, "Premature end of JPEG file"},
    };
    for (const Case& c : cases) {
        EditorLayer host;
        host.batch = c.batch;
        host.names[1] = c.name;
        MultipleThumbnailsWidget strip(nullptr, 50);
        StripThumbnails thumbnails(&host, &strip);
        QSignalSpy unreadable(&thumbnails, &StripThumbnails::unreadableFile);
        QImage picture(40, 30, QImage::Format_RGB888);
        picture.fill(Qt::gray);
        thumbnails.add(1, *thumbnails.placeholder(picture), c.name);
        thumbnails.request(1);
        EXPECT_TRUE(waitFor([&] { return thumbnails.idle(); }, 10000)) << c.what;
        EXPECT_EQ(unreadable.count(), c.notices) << c.what;
        EXPECT_EQ(thumbnails.unreadable().size(), c.notices) << c.what;
        if (c.notices == 1) {
            const QString notice = unreadable.first().first().toString();
            EXPECT_TRUE(notice.contains(QString::fromUtf8(c.reason))) << notice.toStdString();
        }
    }
}
