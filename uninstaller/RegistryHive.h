#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Value types of the INI registry; the numbers are the system registry's.
enum class RegistryType : uint32_t {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ
    DWord = 4,        // REG_DWORD
    MultiString = 7,  // REG_MULTI_SZ
};

struct RegistryValue {
    std::string name; // empty: the key's default value
    RegistryType type = RegistryType::String;
    // The stored bytes: texts end with a NUL, a REG_MULTI_SZ with two, a
    // REG_DWORD is four bytes little-endian (fewer when the file had no number).
    std::string data;
};

struct RegistryKey {
    std::string path; // backslash path relative to the hive
    std::vector<RegistryValue> values;
    std::vector<std::string> otherLines; // lines we do not understand, kept as they are
};

// One hive as an INI file: "[Software\Vantroke\Lustrane 7]" opens a key, and
// each line below it is name=type:data with %XX escapes in name and data
// (type sz, expand_sz, multi_sz with %00 between items, dword, none). Key and
// value names compare without regard to ASCII case, as the system's do.
class RegistryHive {
public:
    static RegistryHive parse(const std::string& text);
    std::string serialize() const;

    // Reads or writes the hive file at a recorded path below the root.
    static bool load(const std::string& recorded, RegistryHive& hive);
    bool save(const std::string& recorded) const;

    const RegistryKey* findKey(const std::string& key) const;
    // A key exists when it has a section of its own or a subkey does.
    bool keyExists(const std::string& key) const;
    std::vector<std::string> subkeyNames(const std::string& key) const;
    // Deletes key\subkey with everything below it; an empty subkey empties the key
    // and keeps it. Returns whether anything changed.
    bool deleteTree(const std::string& key, const std::string& subkey);
    bool deleteValue(const std::string& key, const std::string& name);
    void setValue(const std::string& key, const RegistryValue& value);

    static RegistryValue text(const std::string& name, const std::string& value,
                              RegistryType type = RegistryType::String);
    static RegistryValue multiText(const std::string& name, const std::vector<std::string>& items);
    static RegistryValue dword(const std::string& name, uint32_t value);

private:
    RegistryKey* findKeyMutable(const std::string& key);
    std::vector<std::string> m_preamble;
    std::vector<RegistryKey> m_keys;
};

// Key paths without doubled, leading or trailing backslashes.
std::string normalizedKey(const std::string& key);
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b);
