#include "TestSupport.h"

#include "filter/EffectFilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterRegistry.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <utility>

namespace lustrane::test {

// Moves the low 16 bits of the code into the high half, so the key differs between effects while
// its low half stays "k1". The shift is done unsigned because the letters can reach the sign bit.
std::int32_t ownKeyOf(std::int32_t code) {
    // The effect's two distinguishing letters, then "k1".
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(code) << 16) | (('k' << 8) | '1'));
}

FakeEffect::FakeEffect(std::int32_t effectCode)
    : code(effectCode), pipeline8(this), pipeline16(this),
      m_shortName(QStringLiteral("Fake") + QString::number(effectCode)) {
    // The first and third values name the effect and the fourth names the bit depth, so one
    // returned rectangle shows which of the two pipelines answered.
    pipeline8.tileMarker = Rect(code, 0, code, 8);
    pipeline16.tileMarker = Rect(code, 0, code, 16);
    if (code == fourCC("lutN"))
        cmyk = false;
}

void FakeEffect::defineParameters() {
    registerParameter(ownKeyOf(code), QVariant::Int, 7, QStringLiteral("Own"), code, true);
}

bool FakeEffect::readSettingElement(const QString& setting, const QString& name, ParameterMap& parameters,
                                    QString& log) const {
    // The method is const, so the counter is mutable. The parsing itself stays with the base
    // class.
    ++readCalls;
    return Filter::readSettingElement(setting, name, parameters, log);
}

void FakeEffect::fixUpParameters(ParameterMap& parameters, const QString&) const {
    ++fixUpCalls;
    // 99 differs from the 7 given at registration, which shows that the fix-up ran.
    parameters.insert(ownKeyOf(code), 99);
}

namespace {
// The 33 effects in building order, as the effects library registers them.
const EffectIdentity kFakeIdentities[] = {
    {fourCC("lubL"), "Backlight", 0, true},       {fourCC("lubV"), "Bevel", 1, true},
    {fourCC("lucR"), "Chrome", 2, false},         {fourCC("lucO"), "Corona", 3, false},
    {fourCC("ludR"), "Drip", 4, false},           {fourCC("lueL"), "Electrify", 5, false},
    {fourCC("lueX"), "Extrude", 6, false},        {fourCC("lufI"), "Fire", 7, false},
    {fourCC("lugS"), "Glass", 8, false},          {fourCC("lugL"), "Glow", 9, false},
    {fourCC("luiC"), "Icicles", 10, false},       {fourCC("lumT"), "Motion Trail", 11, false},
    {fourCC("lurU"), "Rust", 12, false},          {fourCC("lusH"), "Shadow", 13, false},
    {fourCC("lusM"), "Smoke", 14, false},         {fourCC("lusD"), "Snow", 15, false},
    {fourCC("lufU"), "Animal Fur", 16, true},     {fourCC("lubW"), "Brick Wall", 17, true},
    {fourCC("lubM"), "Brushed Metal", 18, false}, {fourCC("lucL"), "Clouds", 19, false},
    {fourCC("lumE"), "Diamond Plate", 20, false}, {fourCC("luLi"), "Lightning", 21, false},
    {fourCC("lumA"), "Marble", 22, false},        {fourCC("lurS"), "Reptile Skin", 23, false},
    {fourCC("lurI"), "Ripples", 24, false},       {fourCC("lusQ"), "Squint", 25, false},
    {fourCC("lusW"), "Stone Wall", 26, false},    {fourCC("lusT"), "Star", 27, false},
    {fourCC("lusL"), "Swirl", 28, false},         {fourCC("lutN"), "Texture Noise", 29, false},
    {fourCC("luwD"), "Water Drops", 30, false},   {fourCC("luwE"), "Weave", 31, false},
    {fourCC("luwO"), "Wood", 32, false},
};

// Captureless creators cannot carry the code, so each code gets its own instantiation.
template <std::size_t I> std::shared_ptr<Filter> makeFake() {
    return std::make_shared<FakeEffect>(kFakeIdentities[I].code);
}
// The comma fold runs left to right, so effects are registered in table order.
template <std::size_t... I> void registerAll(std::index_sequence<I...>) {
    (registerEffectFilter(kFakeIdentities[I], &makeFake<I>), ...);
}
} // namespace

void registerFakeEffects() {
    // Must equal the number of table rows: a smaller value drops the last effects, a larger one
    // indexes past the array.
    registerAll(std::make_index_sequence<33>());
}

namespace {
// Settings go to a temporary folder, never to the user's own.
class SettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        QCoreApplication::setOrganizationName(QStringLiteral("LustraneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("filter-tests"));
        // The paths must be set before a QSettings object is created, since existing objects keep
        // their old location.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        registerFakeEffects();
    }

private:
    QTemporaryDir m_dir;
};

// Static initialisation adds the environment before the tests run, and GoogleTest takes ownership
// of it. The pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const settingsEnvironment =
    ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);
} // namespace

} // namespace lustrane::test
