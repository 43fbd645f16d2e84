#include "ProgramTestSupport.h"
#include "TestApplication.h"

#include "app/AppImageIO.h"
#include "app/DialogRenderDelegate.h"
#include "app/StandAloneProgressAbort.h"
#include "app/StandaloneHostAdapter.h"
#include "effects/EffectFilters.h"
#include "effects/swirl/SwirlFilter.h"
#include "filter/Filter.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "render/final/Renderer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <vector>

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

namespace {

// What the dialog showed at each look: the file's place ("n of N"), its bar and "All files".
struct ProgressLook {
    int file = 0;
    int fileBar = 0;
    int overall = 0;
};

// barValues, when given, gets every value the file's bar takes, however briefly; settings go over
// the effect's defaults.
std::vector<ProgressLook> watchBatch(const QStringList& files, std::int32_t effect,
                                     std::vector<int>* barValues = nullptr,
                                     const ParameterMap& settings = {}) {
    StandaloneHostAdapter adapter;
    adapter.addFiles(files);
    ParameterMap parameters = newParameterMap();
    const std::shared_ptr<Filter> umbrella = createFilter(0);
    umbrella->setDefaultParameters(parameters);
    parameters.insert(keys::FilterMode, effect);
    for (auto it = settings.begin(); it != settings.end(); ++it)
        parameters.insert(it.key(), it.value());
    for (int id : adapter.imageIDs())
        adapter.setImageSettings(id, parameters);
    StandAloneProgressAbort dialog;
    std::vector<ProgressLook> looks;
    const QRegularExpression place(QStringLiteral("\\((\\d+) of \\d+\\)"));
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QRegularExpressionMatch m = place.match(dialog.fileLabel()->text());
        if (m.hasMatch())
            looks.push_back({m.captured(1).toInt(), dialog.fileBar()->value(), dialog.overallBar()->value()});
    });
    watch.start(2);
    if (barValues)
        QObject::connect(dialog.fileBar(), &QProgressBar::valueChanged,
                         [barValues](int value) { barValues->push_back(value); });
    Renderer renderer(&adapter, [] { return createFilter(0); });
    EXPECT_EQ(renderFilesBehindDialog(renderer, dialog, &adapter, adapter.imageIDs()), kResultDone);
    watch.stop();
    return looks;
}

} // namespace

TEST(StandAloneProgressAbortTest, AllFilesMovesWithTheFileAndAgreesWithItsPlace) {
    ensureTestApplication();
    registerEffectFilters();
    AppImageIO::install();
    QTemporaryDir dir;
    const QStringList files = {copySample(dir, "landscape.jpg", "one.jpg"),
                               copySample(dir, "landscape.jpg", "two.jpg")};
    const std::vector<ProgressLook> looks = watchBatch(files, fourCC("lufU"));
    ASSERT_FALSE(looks.empty());
    bool movedInTheFirst = false;
    for (const ProgressLook& look : looks) {
        // Half for each file: the files before this one, and this one's share.
        EXPECT_NEAR(look.overall, ((look.file - 1) * 100 + look.fileBar) / 2.0, 1.0)
            << look.file << " of 2 at " << look.fileBar;
        movedInTheFirst = movedInTheFirst || (look.file == 1 && look.overall > 0 && look.overall < 50);
    }
    EXPECT_TRUE(movedInTheFirst);
}

TEST(StandAloneProgressAbortTest, SwirlsFileBarAdvancesThroughItsSmear) {
    ensureTestApplication();
    registerEffectFilters();
    AppImageIO::install();
    QTemporaryDir dir;
    std::vector<int> values;
    // A long smear, so that it lasts several of the bar's 33 ms updates however fast it walks.
    ParameterMap settings;
    settings.insert(SwirlFilter::kSmearLength, QStringLiteral("400 1179870840"));
    watchBatch({copySample(dir, "landscape.jpg")}, fourCC("lusL"), &values, settings);
    // The set-up is a third of the file's bar; the smear after it must show on the bar too.
    std::set<int> between;
    for (const int value : values)
        if (value > 34 && value < 100)
            between.insert(value);
    EXPECT_GE(between.size(), 3u);
}
