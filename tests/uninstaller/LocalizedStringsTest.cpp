/*
 * Table-driven checks of the uninstaller's message texts, its placeholder replacement and its path
 * splitting. The language tests work by changing this process's environment and calling again,
 * which relies on the locale being looked up at each call, not remembered. LocaleVariables keeps
 * one case's variables from reaching the next, and has to be created before a case sets its own.
 */
#include "uninstaller/LocalizedStrings.h"
#include "uninstaller/PathComponents.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Clears the variables on entry, so the machine's own locale has no influence, and again on exit,
// so a case leaves nothing behind. Earlier values are not put back.
class LocaleVariables {
public:
    LocaleVariables() {
        for (const char* name : kNames)
            ::unsetenv(name);
    }
    ~LocaleVariables() {
        for (const char* name : kNames)
            ::unsetenv(name);
    }
    // Listed from strongest to weakest; the language test also uses the position as an index.
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
};

} // namespace

// The first variable set decides: LANGUAGE "de:fr" beats LC_ALL "fr_FR" and gives 1031 with the
// German caption. A language without texts gives 0 and the English caption. "fr" alone is enough,
// but "french" is not read as "fr".
TEST(LocalizedStrings, LanguageFollowsTheFirstLocaleVariableSet) {
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        int expected;
        const char* caption;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 0, "Uninstall"},
        {nullptr, nullptr, nullptr, "fr_CA.UTF-8", 1036, "Désinstallation"},
        {nullptr, nullptr, nullptr, "de_AT.UTF-8", 1031, "Deinstallation"},
        {nullptr, nullptr, nullptr, "es_ES.UTF-8", 0, "Uninstall"},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", 0, "Uninstall"},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", 0, "Uninstall"}, // Chinese only in the zh_CN build
        {nullptr, nullptr, "de_DE", "fr_FR", 1031, "Deinstallation"},
        {nullptr, "fr_FR", "de_DE", "en_US", 1036, "Désinstallation"},
        {"de:fr", "fr_FR", nullptr, nullptr, 1031, "Deinstallation"},
        {nullptr, nullptr, nullptr, "C", 0, "Uninstall"},
        {nullptr, nullptr, nullptr, "fr", 1036, "Désinstallation"},
        {nullptr, nullptr, nullptr, "french", 0, "Uninstall"},
    };
    for (const Case& c : cases) {
        LocaleVariables clean;
        // Same order as kNames, so index i pairs a value with its variable; a null leaves that
        // variable unset.
        const char* values[] = {c.language, c.all, c.messages, c.lang};
        for (int i = 0; i < 4; ++i)
            if (values[i])
                ::setenv(LocaleVariables::kNames[i], values[i], 1);
        SCOPED_TRACE(c.lang ? c.lang : "(no LANG)");
        EXPECT_EQ(uiLanguage(), c.expected);
        EXPECT_EQ(loadLocalizedString(305), c.caption);
    }
}

TEST(LocalizedStrings, EveryLanguageHasEveryMessageAndKeepsItsPlaceholders) {
    for (const char* lang : {"en_US", "de_DE", "fr_FR"}) {
        // Declared inside the loop so that LANG is cleared at the end of each round.
        LocaleVariables clean;
        ::setenv("LANG", lang, 1);
        SCOPED_TRACE(lang);
        for (int id : {302, 303, 304, 305, 306, 307, 308, 309})
            EXPECT_FALSE(loadLocalizedString(id).empty()) << id;
        // A translation that lost its placeholder would still load, but replaceAll would find
        // nothing to fill in, and the message would lack the product or file name.
        EXPECT_NE(loadLocalizedString(303).find("%PRODUCT%"), std::string::npos);
        EXPECT_NE(loadLocalizedString(307).find("%PRODUCT%"), std::string::npos);
        EXPECT_NE(loadLocalizedString(308).find("%FILES%"), std::string::npos);
        EXPECT_NE(loadLocalizedString(309).find("%FILE%"), std::string::npos);
    }
    // With no locale variable set, the exact English texts are expected.
    LocaleVariables clean;
    EXPECT_EQ(loadLocalizedString(302),
              "Uninstall cannot proceed unless an Administrator is logged on. Please log on "
              "as an Administrator and try again");
    EXPECT_EQ(loadLocalizedString(304), "Uninstall Complete");
    EXPECT_EQ(loadLocalizedString(306),
              "https://www.vantroke.cn/redirect/?product=Quorvel&version=4.0.2&referer=uninstall");
    // An unknown number gives an empty string, not an error, which is why the loop above tests for
    // emptiness.
    EXPECT_EQ(loadLocalizedString(300), "");
    EXPECT_EQ(loadLocalizedString(320), "");
}

// The search goes on behind the inserted text. With "<%P%>" as the value, looking at it again
// would find the placeholder each time and never finish. An empty placeholder leaves the text as
// it is.
TEST(LocalizedStrings, ReplaceAll) {
    struct Case {
        const char* text;
        const char* placeholder;
        const char* value;
        const char* expected;
    } cases[] = {
        {"Are you sure you want to uninstall %PRODUCT%?", "%PRODUCT%", "Lustrane 7",
         "Are you sure you want to uninstall Lustrane 7?"},
        {"no placeholder", "%PRODUCT%", "x", "no placeholder"},
        {"%P% and %P%", "%P%", "a", "a and a"},
        {"%P%", "%P%", "<%P%>", "<%P%>"}, // the value is not expanded again
        {"abc", "", "x", "abc"},
        {"%P%%P%", "%P%", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.placeholder, c.value), c.expected) << c.text;
}

TEST(LocalizedStrings, NoResourceBesidesTheStrings) {
    // Pointing at itself gives data a value that no resource could have, so with the 7 in size it
    // shows that a failed lookup leaves both outputs untouched.
    const void* data = &data;
    size_t size = 7;
    EXPECT_EQ(loadLocalizedResource("ZIP_FILE_PHOTOSHOP", "TYPE_ZIP_FILE", &data, &size), 1814);
    EXPECT_EQ(data, &data);
    EXPECT_EQ(size, 7u);
}

// Repeated and trailing slashes add no component, so "/dir//sub/" has two. "/" and "" both have
// none yet join differently, so the leading slash is remembered apart from the components.
TEST(PathComponents, SplitsJoinsAndWalksUp) {
    struct Case {
        const char* text;
        size_t size;
        const char* joined;
        const char* back;
    } cases[] = {
        {"/dir//sub/", 2, "/dir/sub", "sub"},
        {"dir/sub", 2, "dir/sub", "sub"},
        {"/", 0, "/", ""},
        {"", 0, "", ""},
        {"/usr/local/share/Vantroke/Lustrane 7/a.f1s", 6, "/usr/local/share/Vantroke/Lustrane 7/a.f1s",
         "a.f1s"},
        {"/back\\slash/x", 2, "/back\\slash/x", "x"}, // a backslash is part of a Linux name
    };
    for (const Case& c : cases) {
        PathComponents path(c.text);
        EXPECT_EQ(path.size(), c.size) << c.text;
        EXPECT_EQ(path.toString(), c.joined) << c.text;
        EXPECT_EQ(path.back(), c.back) << c.text;
    }
    PathComponents path("/a/b");
    // The appended text is split as well: "c//d/" adds two components to the two already there,
    // and an empty text adds none, leaving four.
    path.append("c//d/");
    EXPECT_EQ(path.toString(), "/a/b/c/d");
    path.append("");
    EXPECT_EQ(path.size(), 4u);
    path.popBack();
    path.popBack();
    path.popBack();
    path.popBack();
    path.popBack(); // on an empty value: nothing
    EXPECT_EQ(path.size(), 0u);
    EXPECT_EQ(path.back(), "");

    // Whole components are compared, not characters, so /usr/localx is outside /usr/local. A path
    // lies within itself, and a relative path is never within an absolute one here.
    EXPECT_TRUE(isWithin(PathComponents("/usr/local/bin/x"), PathComponents("/usr/local")));
    EXPECT_TRUE(isWithin(PathComponents("/usr/local"), PathComponents("/usr/local/")));
    EXPECT_FALSE(isWithin(PathComponents("/usr/localx/bin"), PathComponents("/usr/local")));
    EXPECT_FALSE(isWithin(PathComponents("usr/local/bin"), PathComponents("/usr/local")));
}
