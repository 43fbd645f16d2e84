/*
 * Holds the shipped presets against the design table, loads them by name and renders them, and
 * checks that the reflection maps they name exist. The first test writes each design through the
 * preset writer and compares bytes with the shipped file. The second copies the shipped files into
 * a temporary factory folder, reads each one directly, and compares that with what the lookup by
 * name puts into the filter service. Those loaded parameters then go to renderOnce, which builds a
 * picture and a mask and runs finalRender. PresetTestFolders must be built before the lookups,
 * since it sets the folders and installs the effects and the reader.
 */
#include "FactoryPresetTable.h"
#include "PresetTestFolders.h"
#include "tests/support/BufferTestSupport.h"

#include "app/SettingLookup.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/backlight/BacklightFilter.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/ProductNames.h"
#include "filter/SettingsFolders.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "renderkit/reflection/ReflectionMapValue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>

using namespace lustrane;

namespace {

// Lies in the source tree, so the update mode of the first test changes the files under source
// control there.
const QString kShipped = QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets");

// A file that cannot be opened reads as empty, so a missing shipped preset differs from the one
// just written and fails the comparison.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isKnownEffect(int code) {
    for (const EffectIdentity& info : registeredEffects())
        if (info.code == code)
            return true;
    return false;
}

using BufferPtr = std::shared_ptr<VTImageBuffer>;
const Rect kShippedBounds(0, 0, 120, 84);

// The same kind of wrapping ramp in three channels: x 100, y 20, channel 2 gives 200 + 60 + 120 =
// 380, which wraps to 124.
template <class T> BufferPtr shippedPicture() {
    auto buffer = std::make_shared<VTImageBuffer>(kShippedBounds, static_cast<int>(sizeof(T)), 3);
    for (int y = 0; y < kShippedBounds.bottom; ++y)
        for (int x = 0; x < kShippedBounds.right; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v8 = (x * 2 + y * 3 + c * 60) % 256;
                reinterpret_cast<T*>(buffer->pixelAddress(x, y))[c] =
                    static_cast<T>(v8 * SampleTraits<T>::full / 255);
            }
    return buffer;
}

// A soft-edged ellipse in the middle, as a selection would be.
template <class T> BufferPtr softEllipse() {
    auto mask = std::make_shared<VTImageBuffer>(kShippedBounds, static_cast<int>(sizeof(T)), 1);
    for (int y = 0; y < kShippedBounds.bottom; ++y)
        for (int x = 0; x < kShippedBounds.right; ++x) {
            const double dx = (x - 60) / 40.0, dy = (y - 42) / 28.0;
            // Full up to eleven twelfths of the radius, then down to 0 at the rim. At (98, 42) the
            // radius is 0.95, so the mask holds 0.05 × 12 = 0.6 of full.
            const double edge = (1.0 - std::sqrt(dx * dx + dy * dy)) * 12.0;
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) =
                static_cast<T>(std::clamp(edge, 0.0, 1.0) * SampleTraits<T>::full);
        }
    return mask;
}

bool same(const VTImageBuffer& a, const VTImageBuffer& b) {
    return test::sameSamples(a, b);
}

// The final render waits in local event loops.
void ensureApplication() {
    // Qt allows one application object per process, so one that is already there is used.
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they must be
    // static like the object itself.
    static int argc = 1;
    static char name[] = "test_presets";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Renders the computed picture once in the depth of T, leaves the result in output and returns the
// render's code for the caller to check. Without a mask the request gets null for both mask
// arguments.
template <class T> VTResult renderOnce(const ParameterMap& parameters, bool withMask, BufferPtr& output) {
    ensureApplication();
    const BufferPtr input = shippedPicture<T>();
    const BufferPtr mask = withMask ? softEllipse<T>() : nullptr;
    output = std::make_shared<VTImageBuffer>(kShippedBounds, static_cast<int>(sizeof(T)), 3);
    const RenderRequest request(nullptr, nullptr, createFilter(0), 1.0, true, parameters, false, false,
                                PixelFormat::rgb(false), kShippedBounds, kShippedBounds, kShippedBounds, 0, 0,
                                input, output, mask, mask);
    const VTResult result = finalRender(request);
    // A result of done does not show that anything was drawn, so an output equal to the input
    // counts as a failure as well. ADD_FAILURE records it and lets the function go on to return
    // the code.
    if (result == kResultDone && same(*input, *output))
        ADD_FAILURE() << "the render left the picture as it was";
    return result;
}

// An effect without a render yet builds no stages.
bool effectRenders(int code, const ParameterMap& parameters) {
    // Filter 0 is the umbrella that hands out the effect filters by code. If the cast or the
    // lookup gives null, the effect counts as one that does not render.
    const auto umbrella = std::dynamic_pointer_cast<LustraneFilter>(createFilter(0));
    const std::shared_ptr<Filter> effect = umbrella ? umbrella->effectFilter(code) : nullptr;
    if (!effect || !effect->renderPipeline8())
        return false;
    // The stages are built from the parameters passed in, so this has to come before the list is
    // looked at, and the answer holds for this preset's values.
    effect->renderPipeline8()->buildStages(parameters);
    return !effect->renderPipeline8()->stages().empty();
}

// An effect counts whether it must have a shape or just works better with one; an unknown code
// gives false, and the caller then renders without a mask.
bool drawsAroundAShape(int code) {
    const auto umbrella = std::dynamic_pointer_cast<LustraneFilter>(createFilter(0));
    const std::shared_ptr<Filter> effect = umbrella ? umbrella->effectFilter(code) : nullptr;
    return effect && (effect->requiresShape() || effect->worksBetterWithShape());
}

} // namespace

// The files we ship are what the design table writes;
// LUSTRANE_UPDATE_PRESETS=1 writes them afresh into resources/Presets.
TEST(ShippedPresetsTest, OurPresetsAreWrittenFromTheirDesigns) {
    const test::PresetTestFolders folders("shipped-presets-tests");
    // An unset variable or one that is no number reads as 0, so nothing but the value 1 turns on
    // writing into the source tree.
    const bool update = qEnvironmentVariableIntValue("LUSTRANE_UPDATE_PRESETS") == 1;
    QTemporaryDir scratch;
    for (const test::FactoryPresetDesign& design : test::factoryPresetDesigns()) {
        SCOPED_TRACE(design.name.toStdString());
        const ParameterMap parameters = test::factoryPresetParameters(design);
        ASSERT_EQ(parameters.value(keys::FilterMode).toInt(), design.effect);
        // The design's values must win over the effect's defaults in the finished map.
        for (const auto& value : design.values)
            EXPECT_EQ(parameters.value(value.first), value.second) << value.first;
        const QString file = escapePresetFileName(design.category, design.name);
        // When updating, the target is the shipped file itself, so the comparison below reads one
        // file twice and passes. Otherwise the fresh file goes to the scratch folder and is held
        // against the shipped one.
        const QString target = (update ? kShipped : scratch.path()) + "/" + file;
        ASSERT_TRUE(writePresetFile(target, parameters, ProductNames::productName()));
        // Compares bytes rather than parameters, so a change in the writer's order or layout also
        // calls for writing the presets again.
        EXPECT_EQ(contents(target), contents(kShipped + "/" + file))
            << "rewrite with LUSTRANE_UPDATE_PRESETS=1";
    }
}

// Every file in resources/Presets, whichever effect it belongs to: it reads,
// names a known effect, a category and a name, is found by "-s:Category, Name"
// with exactly its values, and renders when its effect renders.
TEST(ShippedPresetsTest, EveryShippedPresetLoadsByNameAndRenders) {
    const test::PresetTestFolders folders("shipped-presets-tests");
    const QStringList files = QDir(kShipped).entryList({"*.f1s"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folders.factoryFolder()));
    for (const QString& file : files)
        ASSERT_TRUE(QFile::copy(kShipped + "/" + file, folders.factoryFolder() + "/" + file))
            << file.toStdString();

    // Declared after folders, so the service is destroyed before the temporary folders are
    // removed.
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                       &destroyGeneralFilter);
    auto& general = *dynamic_cast<GeneralFilter*>(service.get());
    int rendered = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ParameterMap preset = newParameterMap();
        bool changed = false;
        ASSERT_TRUE(readPresetFile(kShipped + "/" + file, preset, changed));
        const int effect = preset.value(keys::FilterMode).toInt();
        EXPECT_TRUE(isKnownEffect(effect)) << effect;
        const QString name = preset.value(keys::SettingName).toString();
        const QString category = preset.value(keys::SettingCategory).toString();
        ASSERT_FALSE(name.isEmpty());
        ASSERT_FALSE(category.isEmpty());
        // The file name must follow from the category and the name inside the file, so renaming
        // one without the other fails here.
        EXPECT_EQ(escapePresetFileName(category, name), file);

        // The service is shared by the whole loop; clearing the effect keeps the last preset's
        // mode from standing in for this one's.
        general.currentParameters().insert(keys::FilterMode, 0);
        ASSERT_TRUE(applySettingByName(general, category + ", " + name));
        const ParameterMap& loaded = general.currentParameters();
        EXPECT_EQ(loaded.value(keys::SettingName).toString(), name);
        EXPECT_EQ(loaded.value(keys::SettingCategory).toString(), category);
        for (auto it = preset.constBegin(); it != preset.constEnd(); ++it) {
            // Values that are themselves maps, such as the texts by language, are left out; the
            // name and category in use were compared above.
            if (it->type() == QVariant::Map)
                continue;
            EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key();
        }

        // These render; another effect's presets come alive with its render.
        const bool mustRender = effect == BrickWallFilter::kCode || effect == BevelFilter::kCode ||
                                effect == BacklightFilter::kCode || effect == AnimalFurFilter::kCode;
        // The four effects named above are rendered without asking effectRenders, so if one of
        // them stopped building stages the test would fail instead of skipping its presets.
        if (!mustRender && !effectRenders(effect, loaded))
            continue;
        BufferPtr out8, out16;
        // The 8-bit render takes the mask for each effect, while the 16-bit one takes it just for
        // effects that draw around a shape, so the others are also tried on the whole picture.
        EXPECT_EQ(renderOnce<uchar>(loaded, true, out8), kResultDone);
        // An effect that draws around a shape has nothing to draw without one.
        EXPECT_EQ(renderOnce<ushort>(loaded, drawsAroundAShape(effect), out16), kResultDone);
        ++rendered;
    }
    // Without this the test would pass even if the loop had skipped the render of each preset.
    EXPECT_GT(rendered, 0);
}

// A factory map named by an effect's default or a factory preset is shipped: a misspelt one
// would shade as with no map at all.
TEST(ShippedPresetsTest, EveryNamedFactoryMapIsShipped) {
    const std::shared_ptr<Filter> umbrella = createFilter(0); // registers every effect's parameters
    const QDir maps(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/ReflectionMaps"));
    int named = 0;
    // Takes values of any type: one whose text lacks the marker is passed over, and so is a map
    // that is not read from a file or is not a factory map. What is left must exist in the shipped
    // folder under its file name.
    const auto expectShipped = [&](const QVariant& value, const QString& where) {
        const QString text = value.toString();
        if (!text.contains(QStringLiteral("*^*")))
            return;
        const ReflectionMapValue map(text);
        if (map.mode != ReflectionMapValue::kModeFromFile || !map.factory)
            return;
        // Counts mentions, not different maps, since several designs can share an effect and so
        // check the same defaults again.
        ++named;
        EXPECT_TRUE(QFile::exists(maps.filePath(map.fileName)))
            << where.toStdString() << ": " << map.fileName.toStdString();
    };
    for (const test::FactoryPresetDesign& design : test::factoryPresetDesigns()) {
        // Checks the defaults of the design's effect even where the design replaces them, because
        // the effect can also be chosen without a preset.
        for (const std::int32_t key : parameterKeysOfEffect(design.effect))
            expectShipped(parameterDefault(key), QStringLiteral("default"));
        for (const auto& value : design.values)
            expectShipped(value.second, design.name);
    }
    // Guards against a check that finds nothing to look at, as would happen if the marker in the
    // map values changed.
    EXPECT_GT(named, 0);
}
