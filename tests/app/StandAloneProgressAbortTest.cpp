#include "ProgramTestSupport.h"
#include "TestApplication.h"

#include "app/AppImageIO.h"
#include "app/DialogRenderDelegate.h"
#include "app/StandAloneProgressAbort.h"
#include "app/StandaloneHostAdapter.h"
#include "effects/EffectFilters.h"
#include "filter/Filter.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace lustrane;
using namespace lustrane::test;

TEST(StandAloneProgressAbortTest, BarsAndCancelAnswerAsTheDelegate) {
    ensureTestApplication();
    StandAloneProgressAbort dialog;
    dialog.setCurrentFile("/pictures/one.jpg", 0, 3);
    EXPECT_TRUE(dialog.fileLabel()->text().contains("one.jpg"));
    dialog.setProgress(0.426);
    dialog.setOverallProgress(2.0 / 3.0);
    EXPECT_EQ(dialog.fileBar()->value(), 43);
    EXPECT_EQ(dialog.overallBar()->value(), 67);
    EXPECT_FALSE(dialog.isAborted());
    dialog.show();
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isAborted());
    // Rejecting (Escape, closing) cancels as well, and stays cancelled.
    StandAloneProgressAbort other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_TRUE(other.isAborted());
}

// A real batch of three files behind the dialog, cancelled while the second renders.
TEST(StandAloneProgressAbortTest, CancelDuringTheSecondFileKeepsItAndTheThirdAsTheyWere) {
    ensureTestApplication();
    registerEffectFilters();
    AppImageIO::install();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << copySample(dir, "landscape.jpg", QStringLiteral("picture%1.jpg").arg(i));
    const QByteArray before = digest(files[0]);

    StandaloneHostAdapter adapter;
    adapter.addFiles(files);
    ParameterMap parameters = newParameterMap();
    const std::shared_ptr<Filter> umbrella = createFilter(0);
    umbrella->setDefaultParameters(parameters);
    // Animal Fur: slow enough to be caught in the middle of a file.
    parameters.insert(keys::FilterMode, fourCC("lufU"));
    for (int id : adapter.imageIDs())
        adapter.setImageSettings(id, parameters);

    StandAloneProgressAbort dialog;
    int fileMost = 0, overallMost = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        fileMost = std::max(fileMost, dialog.fileBar()->value());
        overallMost = std::max(overallMost, dialog.overallBar()->value());
        // One file saved and the second under way.
        if (!dialog.isAborted() && dialog.overallBar()->value() >= 33 &&
            dialog.fileLabel()->text().contains("picture1"))
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    });
    watch.start(2);
    Renderer renderer(&adapter, [] { return createFilter(0); });
    const VTResult result = renderFilesBehindDialog(renderer, dialog, &adapter, adapter.imageIDs());
    watch.stop();

    EXPECT_EQ(result, kResultAborted);
    EXPECT_TRUE(dialog.isAborted());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_GT(fileMost, 0);
    EXPECT_GE(overallMost, 33);
    EXPECT_NE(digest(files[0]), before);
    EXPECT_EQ(digest(files[1]), before);
    EXPECT_EQ(digest(files[2]), before);
}
