/*
 * Pushes value text into a reflection map control, operates its child widgets and parses the text
 * that comes out of ValueChanged. The fixture writes its JPEGs before it builds the control, so
 * the trees can list them from the start. Where signals are counted, the spies are created after
 * the first push, so that the counts cover only what follows it. Dialog answers are set in the
 * base fixture before the slot that uses them is called.
 */
#include "tests/ui/reflectionmaps/ReflectionMapTestSupport.h"

#include "effects/chrome/ChromeFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "ui/controls/SliderControl.h"
#include "ui/reflectionmaps/ReflectionMapControl.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <memory>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Goes through the production formatter, so the tests do not depend on how the text is laid out.
// Mode 1 stands for a map from a file and mode 0 for no map.
QString text(int mode, bool factory, double strength, double blur, const QString& file) {
    ReflectionMapValue v;
    v.mode = mode;
    v.factory = factory;
    v.strength = strength;
    v.blur = blur;
    v.fileName = file;
    return formatReflectionMapValue(v);
}

} // namespace

class ReflectionMapControlTest : public MapLibraryFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, because the folders written to below belong to it.
        MapLibraryFixture::SetUp();
        writeJpeg(factoryFolder() + "Nature - Outdoor.jpg"); // Diamond Plate's default
        writeJpeg(factoryFolder() + "Indoor - Office Space.jpg");
        writeJpeg(factoryFolder() + "Nature - Beach.jpg");
        writeJpeg(userFolder() + "Mine - Lake.jpg");
        // All three flags are on here. The import test builds a control with the first two off,
        // and that one has no None radio and no strength slider.
        control =
            std::make_unique<ReflectionMapControl>(DiamondPlateFilter::kReflectionMap, true, true, true);
        control->show();
        // Reading the user folder renames an undescribed image to a uuid, so the key must come
        // from the cache and not from "Mine - Lake.jpg". With an empty cache, value(0) gives an
        // empty string instead of failing here.
        userLake = userMapCache().keys().value(0);
    }
    void TearDown() override {
        // The control is destroyed while the base fixture's folders and services still stand.
        control.reset();
        MapLibraryFixture::TearDown();
    }
    void push(const QString& value) { control->SetValueWithKey(DiamondPlateFilter::kReflectionMap, value); }

    std::unique_ptr<ReflectionMapControl> control;
    QString userLake;
};

TEST_F(ReflectionMapControlTest, EmptyValueShowsNoneAndDisablesTheLibrary) {
    push(QString());
    EXPECT_TRUE(control->radioNone()->isChecked());
    EXPECT_EQ(1, control->tabs()->currentIndex());
    // In Qt a child of a disabled parent counts as disabled too, so this checks what the user can
    // operate, whichever widget was switched off.
    for (QWidget* w :
         std::initializer_list<QWidget*>{control->tabs(), control->factoryTree(), control->userTree(),
                                         control->strengthSlider(), control->blurSlider()})
        EXPECT_FALSE(w->isEnabled());
    // isHidden() tells the notice's own state. isVisible() would also be false whenever a parent
    // is not shown.
    EXPECT_TRUE(control->missingNotice()->isHidden());
}

// The text the control reports is the text the effects read: it round-trips.
TEST_F(ReflectionMapControlTest, PickingAMapReportsTheEffectsText) {
    push(text(1, true, 80, 10, "Nature - Outdoor.jpg"));
    EXPECT_TRUE(control->radioFile()->isChecked());
    QSignalSpy values(control.get(), &ParameterControl::ValueChanged);
    QSignalSpy undos(control.get(), &ReflectionMapControl::AddUndoStep);

    // Pushing a value that names another map is itself reported, once and with one undo step.
    push(text(1, true, 80, 10, "Nature - Beach.jpg"));
    ASSERT_EQ(1, values.count());
    EXPECT_EQ(1, undos.count());
    EXPECT_EQ(text(1, true, 80, 10, "Nature - Beach.jpg"), values.last().at(1).toString());

    // Picking in the user tree changes only the file and the factory flag; the strength of 80 is
    // carried over from the pushed value.
    control->userTree()->setCurrentItem(control->userTree()->findItemByFile(userLake));
    const ReflectionMapValue read = parseReflectionMapValue(values.last().at(1).toString());
    EXPECT_EQ(userLake, read.fileName);
    EXPECT_FALSE(read.factory);
    EXPECT_EQ(80, read.strength);
    EXPECT_TRUE(control->deleteAction()->isVisible());
    // A pick in one tree clears the selection of the other, so only one map looks chosen.
    EXPECT_TRUE(control->factoryTree()->selectedItems().isEmpty());

    control->radioNone()->setChecked(true);
    EXPECT_EQ(0, parseReflectionMapValue(values.last().at(1).toString()).mode);
    EXPECT_FALSE(control->userTree()->isEnabled());
}

// The slider signals are emitted directly. Three strength changes give 3 values and 3 undo steps.
// Three blur changes raise the values to 6 but add no undo step until the slider's own
// AddUndoStep, which makes 4.
TEST_F(ReflectionMapControlTest, StrengthGivesAnUndoStepPerChangeBlurOnePerGesture) {
    push(text(1, true, 50, 10, "Nature - Outdoor.jpg"));
    QSignalSpy values(control.get(), &ParameterControl::ValueChanged);
    QSignalSpy undos(control.get(), &ReflectionMapControl::AddUndoStep);
    for (int v : {51, 52, 53})
        emit control->strengthSlider()->ValueChanged(-1, v);
    EXPECT_EQ(3, values.count());
    EXPECT_EQ(3, undos.count());
    for (int v : {11, 12, 13})
        emit control->blurSlider()->ValueChanged(-1, v);
    emit control->blurSlider()->AddUndoStep();
    EXPECT_EQ(6, values.count());
    EXPECT_EQ(4, undos.count());
    EXPECT_EQ(text(1, true, 53, 13, "Nature - Outdoor.jpg"), values.last().at(1).toString());
}

TEST_F(ReflectionMapControlTest, MissingMapIsNamedInANotice) {
    push(text(1, false, 50, 0, "{gone}.jpg"));
    EXPECT_FALSE(control->missingNotice()->isHidden());
    EXPECT_TRUE(control->missingNotice()->text().contains("{gone}"));
    EXPECT_EQ(1, control->tabs()->currentIndex()); // the value keeps the name and its tab
    EXPECT_EQ("{gone}.jpg", control->value().fileName);
    push(text(1, true, 50, 0, "Nature - Beach.jpg"));
    EXPECT_TRUE(control->missingNotice()->isHidden());
    push(text(0, true, 50, 0, "gone.jpg")); // no map wanted: nothing is missing
    EXPECT_TRUE(control->missingNotice()->isHidden());
}

// A map whose data is cut short renders with grey rows: the control says so, as for a damaged
// input file.
TEST_F(ReflectionMapControlTest, DamagedMapIsNamedInANotice) {
    // Two thirds of the file keep its beginning intact, so it still opens as a JPEG and only the
    // picture data runs short. It is written after the control was built, so the notice cannot
    // rest on the listing made in SetUp.
    QFile whole(factoryFolder() + "Nature - Beach.jpg");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    writeBytes(factoryFolder() + "Nature - Cut.jpg", whole.read(whole.size() * 2 / 3));
    push(text(1, true, 50, 0, "Nature - Cut.jpg"));
    EXPECT_FALSE(control->missingNotice()->isHidden());
    EXPECT_TRUE(control->missingNotice()->text().contains("Cut")) << control->missingNotice()->text().toStdString();
    EXPECT_TRUE(control->missingNotice()->text().contains("damaged"));
    push(text(1, true, 50, 0, "Nature - Beach.jpg"));
    EXPECT_TRUE(control->missingNotice()->isHidden());
}

TEST_F(ReflectionMapControlTest, DeletingTheLastUserMapFallsBackToTheDefault) {
    push(text(1, false, 50, 0, userLake));
    // Deletion works on the tree's current item, so the push must have selected the map first.
    ASSERT_EQ(control->userTree()->findItemByFile(userLake), control->userTree()->currentItem());
    QSignalSpy values(control.get(), &ParameterControl::ValueChanged);
    confirmAnswer = true;
    control->onButtonDeleteClicked();
    EXPECT_TRUE(filesIn(userFolder()).isEmpty());
    // Tab 0 holds the factory maps and tab 1 the user maps. With no user map left, the control
    // turns to the factory half and reports the effect's default, so the value does not go on
    // naming a deleted file.
    EXPECT_EQ(0, control->tabs()->currentIndex());
    ASSERT_FALSE(values.isEmpty());
    const ReflectionMapValue now = parseReflectionMapValue(values.last().at(1).toString());
    EXPECT_TRUE(now.factory);
    EXPECT_EQ("Nature - Outdoor.jpg", now.fileName);
    EXPECT_FALSE(control->deleteAction()->isVisible());
}

TEST_F(ReflectionMapControlTest, ImportShowsTheImportedTabAndEveryControlListsTheMap) {
    ReflectionMapControl other(ChromeFilter::kReflectionMap, false, false, true);
    EXPECT_FALSE(other.radioNone());
    EXPECT_FALSE(other.strengthSlider());
    writeJpeg(root.path() + "/Sky - Dawn.jpg");
    // One import takes one answer from each queue: the file to read, then the category and name
    // from the edit dialog.
    importAnswers.push_back(root.path() + "/Sky - Dawn.jpg");
    editAnswers.push_back(answer("Sky", "Dawn"));
    push(text(1, true, 50, 0, "Nature - Beach.jpg"));
    control->onButtonAddClicked();
    EXPECT_EQ(1, control->tabs()->currentIndex());
    // Only the first control imported, yet the second one, made for another effect, must list the
    // map as well.
    EXPECT_EQ(1, other.userTree()->findItems("Dawn", Qt::MatchExactly | Qt::MatchRecursive).size());
    EXPECT_EQ("Nature - Beach.jpg", control->value().fileName); // the value did not change

    // Chrome has no radios: a value without a map leaves everything off.
    other.SetValueWithKey(ChromeFilter::kReflectionMap, text(0, true, 50, 0, "Nature - Beach.jpg"));
    EXPECT_FALSE(other.factoryTree()->isEnabled());
    EXPECT_FALSE(other.blurSlider()->isEnabled());
}

TEST_F(ReflectionMapControlTest, NewUserFolderIsReadAgain) {
    push(text(1, false, 50, 0, userLake));
    const QString newRoot = root.path() + "/elsewhere";
    writeJpeg(newRoot + "/ReflectionMaps/Other - Pond.jpg");
    // Starts from the current services and replaces just the folder function, so the other
    // services stay as the fixture set them.
    ReflectionMapServices services = reflectionMapServices();
    services.userSettingsFolder = [newRoot] { return newRoot; };
    setReflectionMapServices(services);
    control->UserFolderPathChanged();
    EXPECT_EQ(1, control->userTree()->findItems("Pond", Qt::MatchExactly | Qt::MatchRecursive).size());
    EXPECT_TRUE(control->userTree()->findItems("Lake", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    // Reading another folder changes the lists but not the value, which keeps its file name
    // although the new folder has no such map.
    EXPECT_EQ(userLake, control->value().fileName);
}
