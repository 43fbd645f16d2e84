/*
 * Chooses the interface language and hands out the uninstaller's texts in it. loadLocalizedString
 * asks uiLanguage() on each table lookup, which obeys the build's locale first and the environment
 * after it, and takes the matching column. The web address is assembled from the build's host and
 * a fixed path. Texts come back with their %...% placeholders in place, for replaceAll to fill.
 */
#include "uninstaller/LocalizedStrings.h"

#include "uninstaller/BuildSettings.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Entry {
    int id;
    const char* english;
    const char* german;
    const char* french;
    const char* chinese;
};

// The address is the same in every table.
#define LUSTRANE_PAGE_PATH "/redirect/?product=Quorvel&version=4.0.2&referer=uninstall"

// The web address row holds only null pointers, and a std::string must not be made from one.
// loadLocalizedString therefore has to answer that id before it searches the table.
const Entry kTable[] = {
    {kStringNotAdministrator,
     "Uninstall cannot proceed unless an Administrator is logged on. Please log on as an Administrator and "
     "try again",
     "Die Deinstallation kann nur fortgesetzt werden, wenn ein Administrator angemeldet ist. Bitte melden "
     "Sie sich "
     "als Administrator an und versuchen Sie es erneut",
     "La désinstallation ne peut continuer que si un administrateur est connecté. Veuillez vous connecter en "
     "tant "
     "qu'administrateur et réessayer",
     "只有管理员登录后才能继续卸载。请以管理员身份登录后重试"},
    {kStringConfirm, "Are you sure you want to uninstall %PRODUCT%?",
     "Möchten Sie %PRODUCT% wirklich deinstallieren?", "Voulez-vous vraiment désinstaller %PRODUCT% ?",
     "确定要卸载 %PRODUCT% 吗？"},
    {kStringComplete, "Uninstall Complete", "Deinstallation abgeschlossen", "Désinstallation terminée",
     "卸载完成"},
    {kStringCaption, "Uninstall", "Deinstallation", "Désinstallation", "卸载"},
    {kStringWebAddress, nullptr, nullptr, nullptr, nullptr},
    {kStringNoRecords, "The installation records of %PRODUCT% were not found, so nothing was removed.",
     "Die Installationsdaten von %PRODUCT% wurden nicht gefunden, daher wurde nichts entfernt.",
     "Les informations d'installation de %PRODUCT% sont introuvables ; rien n'a été supprimé.",
     "找不到 %PRODUCT% 的安装记录，因此未删除任何内容。"},
    {kStringIncomplete, "Uninstall could not remove everything. Still left:\n%FILES%",
     "Die Deinstallation konnte nicht alles entfernen. Noch vorhanden:\n%FILES%",
     "La désinstallation n'a pas pu tout supprimer. Éléments restants :\n%FILES%",
     "卸载未能删除所有内容。仍然保留：\n%FILES%"},
    {kStringLogMissing, "The list of installed files was not found: %FILE%",
     "Die Liste der installierten Dateien wurde nicht gefunden: %FILE%",
     "La liste des fichiers installés est introuvable : %FILE%", "找不到已安装文件的列表：%FILE%"},
};

// The first variable that is set and not empty wins, so an empty LANGUAGE falls through to LC_ALL.
std::string localeVariable() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return std::string();
}

} // namespace

// The numbers returned here are the case labels in loadLocalizedString, so a new language needs a
// change in both places and a column in the table.
int uiLanguage() {
    if (std::strcmp(distributionLocale(), "zh_CN") == 0)
        return 4;
    std::string locale = localeVariable();
    // LANGUAGE holds a list; its first entry is the preferred one.
    locale = locale.substr(0, locale.find(':'));
    // Cuts off territory, encoding and modifier: "de_AT.UTF-8" becomes "de". With no separator the
    // find gives npos and the whole text is kept.
    const std::string primary = locale.substr(0, locale.find_first_of("_.@-"));
    if (primary == "fr")
        return 1036;
    if (primary == "de")
        return 1031;
    return 0;
}

std::string loadLocalizedString(int id) {
    if (id == kStringWebAddress)
        return std::string("https://") + webAddressHost() + LUSTRANE_PAGE_PATH;
    for (const Entry& entry : kTable) {
        if (entry.id != id)
            continue;
        switch (uiLanguage()) {
        case 1031:
            return entry.german;
        case 1036:
            return entry.french;
        case 4:
            return entry.chinese;
        default:
            return entry.english;
        }
    }
    // An id without a row gives an empty text, not an error.
    return std::string();
}

int loadLocalizedResource(const std::string&, const std::string&, const void**, size_t*) {
    return 1814;
}

std::string replaceAll(const std::string& text, const std::string& placeholder, const std::string& value) {
    // An empty placeholder would be found at every position, and the loop below would never end.
    if (placeholder.empty())
        return text;
    std::string result = text;
    size_t pos = 0;
    while ((pos = result.find(placeholder, pos)) != std::string::npos) {
        result.replace(pos, placeholder.size(), value);
        // Goes on behind the inserted value, so a value that itself contains the placeholder is
        // not expanded again.
        pos += value.size();
    }
    return result;
}
