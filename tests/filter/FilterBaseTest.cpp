/*
 * Exercises what the Filter base class supplies by itself: fixed answers, filling and pruning
 * parameter maps, building titles and reading saved settings from XML. PlainFilter answers the
 * methods it overrides with constants or nothing, so the rest of the behaviour is the base's own.
 * Parameter definitions live in one shared ParameterRegistry, to which two of the tests add, so
 * its contents can depend on the tests run earlier in the same process. The reading test runs a
 * table of XML snippets, each against a fresh map, and compares the result, the log and the stored
 * values.
 */
#include "TestSupport.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {
// The smallest concrete filter: every answer from the base.
class PlainFilter : public Filter {
public:
    QByteArray pluginIdentifier() const override { return QByteArray(); }
    void defineParameters() override {}
    QString shortName() const override { return QStringLiteral("Plain"); }
    // Neither sample depth has a pipeline, so this filter can be asked questions but not used for
    // rendering.
    RenderPipeline<uchar>* renderPipeline8() override { return nullptr; }
    RenderPipeline<ushort>* renderPipeline16() override { return nullptr; }
    QStringList legacySettingsFolders(const QString&) const override { return QStringList(); }
    // With one effect, shortNames is expected to hold the single entry "Plain".
    int effectCount() const override { return 1; }
};

constexpr std::int32_t kIntKey = fourCC("PTin");
constexpr std::int32_t kDoubleKey = fourCC("PTdo");
constexpr std::int32_t kTextKey = fourCC("PTtx");
constexpr std::int32_t kBoolKey = fourCC("PTbo");
// Serves as the effect code in the pruning test: keys registered under it belong to the effect
// being saved, those under another code do not.
constexpr std::int32_t kOwner = fourCC("luPT");

// The reader fills in only keys that are already present, and the type of the stored value decides
// how the text is converted; kBoolKey, for one, is not registered by these tests. The bool starts
// as true so that reading "FALSE" shows a change. FilterMode is there for the case of an element
// without text.
ParameterMap mapForReading() {
    ParameterMap map = newParameterMap();
    map.insert(kIntKey, 0);
    map.insert(kDoubleKey, 0.0);
    map.insert(kTextKey, QString());
    map.insert(kBoolKey, true);
    map.insert(keys::FilterMode, 0);
    return map;
}

// The key is written as an unsigned decimal number. The expected log texts format the signed key
// instead; both agree because codes made of ASCII letters leave the top bit clear. The text is put
// in last and unescaped, so it must be valid XML content.
QString param(std::int32_t key, const QString& text) {
    return QStringLiteral("<param keyid=\"%1\">%2</param>").arg(static_cast<quint32>(key)).arg(text);
}
} // namespace

TEST(FilterBase, BaseAnswers) {
    PlainFilter filter;
    // Zero, an effect code and a negative number must all get the same answers, since the base
    // does not look at the code.
    for (int code : {0, fourCC("lubW"), -1}) {
        const ParameterMap& map = filter.parameters(code);
        EXPECT_EQ(map, newParameterMap());
        // Compares addresses: the base hands out its own map and not a copy for each effect.
        EXPECT_EQ(&filter.parameters(code), &filter.ownParameters());
        EXPECT_EQ(filter.effectShortName(code), "Plain");
        EXPECT_EQ(filter.outputLayerMode(code, map), 0);
        EXPECT_TRUE(filter.effectDisplayName(code).isEmpty());
    }
    EXPECT_FALSE(filter.requiresShape());
    EXPECT_FALSE(filter.worksBetterWithShape());
    EXPECT_TRUE(filter.supportsCMYK());
    EXPECT_EQ(filter.previewZoomMode(), 3);
    EXPECT_EQ(filter.shortNames(), QStringList{"Plain"});
    EXPECT_EQ(filter.outputSize(2, ParameterMap(), QSize(30, 20)), QSize(30, 20));
    // The rectangle comes back unchanged, so the 0.5 passed along must have no influence.
    EXPECT_EQ(filter.outputRectForInput(Rect(1, 2, 3, 4), Rect(), 0.5, ParameterMap()), Rect(1, 2, 3, 4));
    // Query 10 is missing from the list because it returns a pair and is checked separately. A
    // failure at index 9 therefore means query 11, while lower indexes are one less than the query
    // number.
    const int reserved[] = {filter.reservedQuery1(), filter.reservedQuery2(), filter.reservedQuery3(),
                            filter.reservedQuery4(), filter.reservedQuery5(), filter.reservedQuery6(),
                            filter.reservedQuery7(), filter.reservedQuery8(), filter.reservedQuery9(),
                            filter.reservedQuery11()};
    const int expected[] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(reserved[i], expected[i]) << i;
    EXPECT_EQ(filter.reservedQuery10(), std::make_pair(0, 0));
}

TEST(FilterBase, DefaultsKeepUnknownKeys) {
    registerParameter(kIntKey, QVariant::Int, 42, "int", kOwner, true);
    PlainFilter filter;
    ParameterMap map;
    // This key has no definition, so filling in the defaults must neither change nor remove it.
    map.insert(fourCC("ZZzz"), QString("stay"));
    // Differs from the registered default 42, to show that an existing value is overwritten and
    // not just a missing one added.
    map.insert(kIntKey, 1);
    filter.setDefaultParameters(map);
    EXPECT_EQ(map.value(fourCC("ZZzz")), QVariant("stay"));
    EXPECT_EQ(map.value(kIntKey), QVariant(42));
    // Goes through the whole registry, so definitions left by other tests are checked too.
    for (auto it = ParameterRegistry::instance().definitions().constBegin();
         it != ParameterRegistry::instance().definitions().constEnd(); ++it)
        EXPECT_EQ(map.value(it.key()), it->defaultValue) << it.key();
}

TEST(FilterBase, TitleIsProductAndSettingName) {
    PlainFilter filter;
    // Without a setting name the separator stays at the end of the title.
    EXPECT_EQ(filter.title(ParameterMap()), "Lustrane - ");
    ParameterMap map;
    map.insert(keys::SettingName, QString("Granite"));
    EXPECT_EQ(filter.title(map), "Lustrane - Granite");
    // A name that is not text is converted, so the number 12 appears as "12".
    map.insert(keys::SettingName, 12);
    EXPECT_EQ(filter.title(map), "Lustrane - 12");
}

TEST(FilterBase, PruneKeepsTheEffectsSavedKeysAndSettingFields) {
    // Each registration breaks at most one condition for being kept: kIntKey meets them all,
    // kDoubleKey belongs to another effect, kTextKey is not marked as saved, and RandomSeed has
    // owner 0.
    registerParameter(kIntKey, QVariant::Int, 0, "int", kOwner, true);
    registerParameter(kDoubleKey, QVariant::Double, 0.0, "other effect", fourCC("luPU"), true);
    registerParameter(kTextKey, QVariant::String, QString(), "not saved", kOwner, false);
    registerParameter(keys::RandomSeed, QVariant::Int, 1, "Random Seed", 0, true);
    PlainFilter filter;

    // Without a FilterMode entry there is no effect to prune for, so the map must stay as it is,
    // even with a key of some other effect in it.
    ParameterMap untouched;
    untouched.insert(kDoubleKey, 3.0);
    ParameterMap copy = untouched;
    filter.pruneParameters(copy);
    EXPECT_EQ(copy, untouched);

    ParameterMap map;
    map.insert(keys::FilterMode, kOwner);
    map.insert(kIntKey, 5);
    map.insert(kDoubleKey, 2.0);
    map.insert(kTextKey, QString("x"));
    map.insert(keys::RandomSeed, 9);
    // Filled on purpose: pruning keeps the entry but must empty it. The categories are not set
    // here at all and still have to exist afterwards.
    map.insert(keys::LanguageNames, QVariantMap{{"en-us", "Name"}});
    for (std::int32_t key : {keys::SettingCategory, keys::SettingModified, keys::SettingName,
                             keys::UserSetting, keys::SettingDescription})
        map.insert(key, QString("kept"));
    filter.pruneParameters(map);

    EXPECT_FALSE(map.contains(kDoubleKey));
    EXPECT_FALSE(map.contains(kTextKey));
    EXPECT_FALSE(map.contains(keys::RandomSeed));
    EXPECT_FALSE(map.contains(keys::FilterMode)); // not registered under kOwner in this test
    EXPECT_EQ(map.value(kIntKey), QVariant(5));
    EXPECT_TRUE(map.value(keys::LanguageNames).toMap().isEmpty());
    EXPECT_TRUE(map.contains(keys::LanguageCategories));
    EXPECT_EQ(map.value(keys::SettingDescription), QVariant("kept"));
    // Three language entries, kIntKey and the five setting fields; the total catches any further
    // key that slipped through.
    EXPECT_EQ(map.size(), 3 + 1 + 5);
}

TEST(FilterBase, LegacySettingReaderCases) {
    ScopedEnvironment scoped;
    // The oldest elements carry no locale, so their name and category are filed under the current
    // language. Fixing it here keeps the expected keys independent of the machine.
    scoped.environment.language = "de-de";
    const QString fimo = QString::number(static_cast<quint32>(keys::FilterMode));
    // Integers are read by way of a double and cut towards zero, so "12.7" gives 12 and "-3.9"
    // gives -3, while "1e30" is a number but fails as an int. A keyid the map lacks is only logged
    // and reading goes on; a malformed keyid, an empty element or a failed conversion makes the
    // result false.
    struct Case {
        QString name;
        QString xml;
        bool result;
        QString log;
        // Left null where only the result and the log matter.
        std::function<void(const ParameterMap&)> check;
    } cases[] = {
        {"oldest setting element", "<setting name=\"N\" category=\"C\"/>", true, "",
         [](const ParameterMap& m) {
             // An element without vtxml_version uses its own name and category attributes. The
             // next case has the same attributes with a version and must ignore them, because
             // versioned settings keep their names in lang elements.
             EXPECT_EQ(m.value(keys::LanguageNames).toMap().value("de-de"), QVariant("N"));
             EXPECT_EQ(m.value(keys::LanguageCategories).toMap().value("de-de"), QVariant("C"));
         }},
        {"versioned setting element", "<setting vtxml_version=\"1.0\" name=\"N\" category=\"C\"/>", true, "",
         [](const ParameterMap& m) { EXPECT_TRUE(m.value(keys::LanguageNames).toMap().isEmpty()); }},
        {"lang element",
         "<setting vtxml_version=\"1\"><lang locale=\"fr-fr\" name=\"Nom\" category=\"Cat\" "
         "desc=\"D\"/></setting>",
         true, "",
         [](const ParameterMap& m) {
             EXPECT_EQ(m.value(keys::LanguageNames).toMap().value("fr-fr"), QVariant("Nom"));
             EXPECT_EQ(m.value(keys::LanguageCategories).toMap().value("fr-fr"), QVariant("Cat"));
             EXPECT_EQ(m.value(keys::LanguageDescriptions).toMap().value("fr-fr"), QVariant("D"));
         }},
        {"lang without locale or name",
         "<s><lang locale=\"\" name=\"N\" category=\"C\"/><lang locale=\"it\" name=\"\" desc=\"D\"/></s>",
         true, "",
         [](const ParameterMap& m) {
             // One lang element has an empty locale and the other an empty name. Either gap
             // discards the whole element, so the description "D" must not be stored.
             EXPECT_TRUE(m.value(keys::LanguageNames).toMap().isEmpty());
             EXPECT_TRUE(m.value(keys::LanguageDescriptions).toMap().isEmpty());
         }},
        {"keyid not a number", "<s>" + QString("<param keyid=\"abc\">1</param>") + "</s>", false,
         "keyid \"abc\" was not a number\n", nullptr},
        {"missing key goes on", "<s>" + param(fourCC("ZZzz"), "1") + param(kIntKey, "4") + "</s>", true,
         QString("keyid %1 does not exist in the new settings\n").arg(fourCC("ZZzz")),
         [](const ParameterMap& m) { EXPECT_EQ(m.value(kIntKey), QVariant(4)); }},
        {"no characters", "<s><param keyid=\"" + fimo + "\"></param></s>", false,
         "There were no characters for keyid \"1181306191\" \n", nullptr},
        {"int from double text", "<s>" + param(kIntKey, "12.7") + "</s>", true, "",
         [](const ParameterMap& m) { EXPECT_EQ(m.value(kIntKey), QVariant(12)); }},
        {"int from negative double text", "<s>" + param(kIntKey, "-3.9") + "</s>", true, "",
         [](const ParameterMap& m) { EXPECT_EQ(m.value(kIntKey), QVariant(-3)); }},
        {"int not a number", "<s>" + param(kIntKey, "x") + "</s>", false,
         QString("could not convert \"x\" to int for key %1\n").arg(kIntKey), nullptr},
        {"int beyond range", "<s>" + param(kIntKey, "1e30") + "</s>", false,
         QString("could not convert \"1e30\" to int for key %1\n").arg(kIntKey), nullptr},
        {"double", "<s>" + param(kDoubleKey, "2.25") + "</s>", true, "",
         [](const ParameterMap& m) { EXPECT_EQ(m.value(kDoubleKey), QVariant(2.25)); }},
        {"double not a number", "<s>" + param(kDoubleKey, "y") + "</s>", false,
         QString("could not convert \"y\" to double for key %1\n").arg(kDoubleKey), nullptr},
        {"text and bools", "<s>" + param(kTextKey, "a b") + param(kBoolKey, "FALSE") + "</s>", true, "",
         [](const ParameterMap& m) {
             EXPECT_EQ(m.value(kTextKey), QVariant("a b"));
             // The comparison ignores case. Other words are not taken as false: "no" in the next
             // case gives true.
             EXPECT_EQ(m.value(kBoolKey), QVariant(false));
         }},
        {"bool no is true", "<s>" + param(kBoolKey, "no") + "</s>", true, "",
         [](const ParameterMap& m) { EXPECT_EQ(m.value(kBoolKey), QVariant(true)); }},
        {"not well formed keeps earlier elements", "<s>" + param(kIntKey, "8") + "<other>", false,
         "Error found while trying to read setting\n",
         [](const ParameterMap& m) { EXPECT_EQ(m.value(kIntKey), QVariant(8)); }},
    };
    PlainFilter filter;
    for (const Case& c : cases) {
        // A failed read can leave values behind, as in the last case, where 8 is stored before the
        // broken markup is met. A shared map would carry them into the next case.
        ParameterMap map = mapForReading();
        // Text already in the log shows that the reader appends to it and does not clear it,
        // whether it succeeds or fails.
        QString log = "earlier\n";
        EXPECT_EQ(filter.readSettingElement(c.xml, "Plain", map, log), c.result) << qPrintable(c.name);
        EXPECT_EQ(log, "earlier\n" + c.log) << qPrintable(c.name);
        if (c.check)
            c.check(map);
    }
}
