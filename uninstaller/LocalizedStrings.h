#pragma once

#include <cstddef>
#include <string>

// Ids of the uninstaller's string table.
enum StringId {
    kStringNotAdministrator = 302,
    kStringConfirm = 303, // "%PRODUCT%"
    kStringComplete = 304,
    kStringCaption = 305,
    kStringWebAddress = 306,
    kStringNoRecords = 307,  // "%PRODUCT%"
    kStringIncomplete = 308, // "%FILES%"
    kStringLogMissing = 309, // "%FILE%"
};

// Language ids of the four tables; 0 lets the choice fall to English.
int uiLanguage();

std::string loadLocalizedString(int id);

// Named resources of the program; it carries none besides its strings, so
// this answers 1814 (no such resource name) and leaves the out-pointers alone.
int loadLocalizedResource(const std::string& name, const std::string& type, const void** data, size_t* size);

std::string replaceAll(const std::string& text, const std::string& placeholder, const std::string& value);
