/*
 * Converts a hive between its text form, "[key]" headers followed by "name=type:data" lines, and a
 * flat list of keys in file order. load parses a file into that list, the other methods search or
 * edit it, and save writes the whole of it back. There is no tree: whether one key lies below
 * another is worked out from their full paths. Keys and value names compare without regard to
 * ASCII case but keep their spelling. Lines that can't be read as values are carried along, so a
 * rewrite does not lose them.
 */
#include "uninstaller/RegistryHive.h"

#include "uninstaller/RootFolder.h"

#include <algorithm>
#include <cctype>

namespace {

// Bytes outside A to Z stay as they are, so UTF-8 text is unharmed and the locale plays no part.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "=" is escaped in names only, because parse splits a line at its first "="; in the data it can
// stand as it is. Escaping "%" itself lets unescaped restore the exact text.
std::string escaped(const std::string& text, bool isName) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The unsigned type matters: a byte above 0x7F held in a signed char would count as less
        // than 0x20.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // ";" and brackets too, so that CMake's list handling can read the file.
        const bool special = c < 0x20 || c == '%' || c == 0x7F || c == ';' || c == '[' || c == ']' ||
                             (isName && c == '=') || (isName && i == 0 && (c == '[' || c == ';'));
        if (special) {
            // The high half of the byte comes first: ";" is 0x3B and becomes %3B.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One bad escape rejects the whole text, and parse then keeps the line unread instead of storing a
// half-decoded value.
bool unescaped(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the percent sign: "%41" passes, "%4" at the end of the text
        // does not.
        if (i + 2 >= text.size())
            return false;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

struct TypeName {
    RegistryType type;
    const char* name;
};
// Used in both directions. The names must match exactly, in lower case; a line with another type
// name is kept as an unread line.
const TypeName kTypeNames[] = {{RegistryType::String, "sz"},
                               {RegistryType::ExpandString, "expand_sz"},
                               {RegistryType::MultiString, "multi_sz"},
                               {RegistryType::DWord, "dword"},
                               {RegistryType::None, "none"}};

// Lowest byte first, whatever the byte order of the machine: 258 becomes 02 01 00 00.
std::string dwordBytes(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The stored bytes from the file's data text, by type.
bool valueFromText(RegistryType type, const std::string& text, RegistryValue& value) {
    value.type = type;
    switch (type) {
    case RegistryType::DWord: {
        // Written as decimal digits; anything else stores no number.
        if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
            // The value still counts as parsed, so its name survives with empty data, and
            // textFromValue writes it back as an empty number.
            value.data.clear();
            return true;
        }
        // Ten digits can't overflow std::stoull but can exceed 32 bits: 4294967295 is stored,
        // 4294967296 leaves the data empty.
        const unsigned long long number = std::stoull(text);
        value.data = number > 0xFFFFFFFFull ? std::string() : dwordBytes(static_cast<uint32_t>(number));
        return true;
    }
    case RegistryType::None:
        value.data = text;
        return true;
    case RegistryType::MultiString:
        // The file text already holds the NUL after each item, written as %00. The one added here
        // is the NUL that ends the list, which textFromValue takes off again.
        value.data = text + std::string(1, '\0');
        return true;
    default:
        value.data = text + std::string(1, '\0');
        return true;
    }
}

std::string textFromValue(const RegistryValue& value) {
    switch (value.type) {
    case RegistryType::DWord: {
        if (value.data.size() < 4)
            return std::string();
        uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
        return std::to_string(number);
    }
    case RegistryType::None:
        return value.data;
    default:
        // Texts are stored with their terminator.
        return value.data.empty() ? std::string() : value.data.substr(0, value.data.size() - 1);
    }
}

// Removing the carriage return lets files with Windows line ends parse like others.
std::string trimmedRight(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return line.substr(0, end);
}

} // namespace

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::string normalizedKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

RegistryHive RegistryHive::parse(const std::string& text) {
    RegistryHive hive;
    // Points into hive.m_keys, which may move when a key is added, so it has to be set again after
    // each push_back.
    RegistryKey* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string raw = text.substr(pos, end - pos);
        pos = end + 1;
        const std::string line = trimmedRight(raw);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string key = normalizedKey(line.substr(1, line.size() - 2));
            // A second header for the same key continues the first one, so each path has a single
            // entry in the list.
            current = hive.findKeyMutable(key);
            if (!current) {
                hive.m_keys.push_back(RegistryKey{key, {}, {}});
                current = &hive.m_keys.back();
            }
            continue;
        }
        const size_t equals = line.find('=');
        // The search starts at "=", so a name may contain a colon, and colons after the first one
        // belong to the data. "Path=sz:a:b" gives the name Path, the type sz and the text a:b.
        const size_t colon = equals == std::string::npos ? std::string::npos : line.find(':', equals);
        RegistryValue value;
        bool parsed = false;
        if (current && colon != std::string::npos && !line.empty() && line[0] != ';') {
            const std::string typeName = line.substr(equals + 1, colon - equals - 1);
            std::string data;
            const auto type = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                           [&](const TypeName& t) { return typeName == t.name; });
            if (type != std::end(kTypeNames) && unescaped(line.substr(0, equals), value.name) &&
                unescaped(line.substr(colon + 1), data))
                parsed = valueFromText(type->type, data, value);
        }
        if (parsed) {
            // A later line of the same name wins, as it would in the registry.
            auto same =
                std::find_if(current->values.begin(), current->values.end(), [&](const RegistryValue& v) {
                    return equalsIgnoringAsciiCase(v.name, value.name);
                });
            if (same != current->values.end())
                *same = value;
            else
                current->values.push_back(value);
        } else if (current) {
            // The untrimmed line is kept, so blank lines, comments and unknown types are written
            // back with their own spacing.
            current->otherLines.push_back(raw);
        } else {
            // Without a header there is no key to attach to, so even a well-formed value line
            // lands here and is written back at the top.
            hive.m_preamble.push_back(raw);
        }
    }
    return hive;
}

std::string RegistryHive::serialize() const {
    std::string out;
    for (const std::string& line : m_preamble)
        out += line + "\n";
    for (const RegistryKey& key : m_keys) {
        out += "[" + key.path + "]\n";
        for (const RegistryValue& value : key.values) {
            const auto type = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                           [&](const TypeName& t) { return t.type == value.type; });
            out += escaped(value.name, true) + "=" + (type != std::end(kTypeNames) ? type->name : "none") +
                   ":" + escaped(textFromValue(value), false) + "\n";
        }
        // These lines follow the values of their key, wherever among them they stood in the file
        // that was read.
        for (const std::string& line : key.otherLines)
            out += line + "\n";
    }
    return out;
}

bool RegistryHive::load(const std::string& recorded, RegistryHive& hive) {
    std::string bytes;
    // On failure `hive` is left as it was. An empty path counts as a failure without touching the
    // disk.
    if (recorded.empty() || !readFileUnderRoot(recorded, bytes))
        return false;
    hive = parse(bytes);
    return true;
}

bool RegistryHive::save(const std::string& recorded) const {
    return writeFileUnderRoot(recorded, serialize());
}

// The pointer is good only until a key is added or removed. The result is null for a key that is
// merely implied by deeper ones, even though keyExists accepts it.
RegistryKey* RegistryHive::findKeyMutable(const std::string& key) {
    const std::string wanted = normalizedKey(key);
    for (RegistryKey& k : m_keys)
        if (equalsIgnoringAsciiCase(k.path, wanted))
            return &k;
    return nullptr;
}

const RegistryKey* RegistryHive::findKey(const std::string& key) const {
    // The cast only reuses the search, which modifies nothing, and the result is const again for
    // the caller.
    return const_cast<RegistryHive*>(this)->findKeyMutable(key);
}

namespace {

// The name of the child of `parent` on the way to `path`, or empty when `path`
// does not lie below `parent`.
std::string childBelow(const std::string& path, const std::string& parent) {
    if (parent.empty())
        return path.substr(0, path.find('\\'));
    // The length test keeps the index in range and asks for at least one character after the
    // backslash. The backslash test keeps SOFTWARE\AdobeX from passing as a child of
    // SOFTWARE\Adobe.
    if (path.size() <= parent.size() + 1 || path[parent.size()] != '\\' ||
        !equalsIgnoringAsciiCase(path.substr(0, parent.size()), parent))
        return std::string();
    // With the parent SOFTWARE\Adobe, the path SOFTWARE\Adobe\Photoshop\13.0 gives "Photoshop",
    // not the deeper part.
    const std::string rest = path.substr(parent.size() + 1);
    return rest.substr(0, rest.find('\\'));
}

} // namespace

// A key also exists when only something below it is listed, since the file need not have a header
// for each level. The empty key stands for the top of the hive and is always there.
bool RegistryHive::keyExists(const std::string& key) const {
    const std::string wanted = normalizedKey(key);
    if (wanted.empty())
        return true;
    return std::any_of(m_keys.begin(), m_keys.end(), [&](const RegistryKey& k) {
        return equalsIgnoringAsciiCase(k.path, wanted) || !childBelow(k.path, wanted).empty();
    });
}

std::vector<std::string> RegistryHive::subkeyNames(const std::string& key) const {
    const std::string parent = normalizedKey(key);
    std::vector<std::string> names;
    for (const RegistryKey& k : m_keys) {
        const std::string child = childBelow(k.path, parent);
        if (child.empty())
            continue;
        // Several deeper keys can share one child, which is listed once, in the spelling met
        // first.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return equalsIgnoringAsciiCase(n, child); }))
            names.push_back(child);
    }
    return names;
}

// With a subkey, that key and everything below it are removed. With an empty subkey, everything
// below `key` goes and `key` itself stays, emptied. The result is true only when the hive changed,
// which callers use to decide whether to save.
bool RegistryHive::deleteTree(const std::string& key, const std::string& subkey) {
    const std::string base = normalizedKey(key);
    if (!keyExists(base))
        return false;
    const std::string target = subkey.empty() ? base : normalizedKey(base + "\\" + subkey);
    const size_t before = m_keys.size();
    bool changed = false;
    m_keys.erase(std::remove_if(m_keys.begin(), m_keys.end(),
                                [&](const RegistryKey& k) {
                                    // The target itself is not its own child, so it needs the
                                    // separate comparison below, which applies only when a subkey
                                    // was named.
                                    if (!childBelow(k.path, target).empty())
                                        return true;
                                    return !subkey.empty() && equalsIgnoringAsciiCase(k.path, target);
                                }),
                 m_keys.end());
    changed = m_keys.size() != before;
    if (subkey.empty()) {
        // Looked up only after the erase, which moves entries and would leave an earlier pointer
        // on the wrong key.
        RegistryKey* own = findKeyMutable(base);
        if (own && (!own->values.empty() || !own->otherLines.empty())) {
            own->values.clear();
            own->otherLines.clear();
            changed = true;
        }
        // The key was only implied by the children just removed. An entry of its own keeps it in
        // existence.
        if (!own && !base.empty()) {
            m_keys.push_back(RegistryKey{base, {}, {}});
            changed = true;
        }
    }
    return changed;
}

// Taking out the last value leaves the key in place, along with its unread lines.
bool RegistryHive::deleteValue(const std::string& key, const std::string& name) {
    RegistryKey* k = findKeyMutable(key);
    if (!k)
        return false;
    const size_t before = k->values.size();
    k->values.erase(
        std::remove_if(k->values.begin(), k->values.end(),
                       [&](const RegistryValue& v) { return equalsIgnoringAsciiCase(v.name, name); }),
        k->values.end());
    return k->values.size() != before;
}

void RegistryHive::setValue(const std::string& key, const RegistryValue& value) {
    RegistryKey* k = findKeyMutable(key);
    if (!k) {
        m_keys.push_back(RegistryKey{normalizedKey(key), {}, {}});
        // The pointer is taken after the push_back, because adding a key may move the list.
        k = &m_keys.back();
    }
    for (RegistryValue& v : k->values)
        if (equalsIgnoringAsciiCase(v.name, value.name)) {
            // Overwriting in place keeps the position of the value in the file; the new spelling
            // of the name replaces the old one.
            v = value;
            return;
        }
    k->values.push_back(value);
}

// Adds the terminator that textFromValue and the registry readers take off again, so callers pass
// plain text.
RegistryValue RegistryHive::text(const std::string& name, const std::string& value, RegistryType type) {
    return RegistryValue{name, type, value + std::string(1, '\0')};
}

// Each item ends with a NUL and one more ends the list: the items a and b give a, NUL, b, NUL,
// NUL. An empty list is a single NUL.
RegistryValue RegistryHive::multiText(const std::string& name, const std::vector<std::string>& items) {
    std::string data;
    for (const std::string& item : items)
        data += item + std::string(1, '\0');
    return RegistryValue{name, RegistryType::MultiString, data + std::string(1, '\0')};
}

RegistryValue RegistryHive::dword(const std::string& name, uint32_t value) {
    return RegistryValue{name, RegistryType::DWord, dwordBytes(value)};
}
