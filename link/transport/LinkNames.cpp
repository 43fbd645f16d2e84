/*
 * Builds and checks the names that the two programs use to find each other's shared objects. The
 * queue names join a prefix, the channel key and a process id. The other functions move names in
 * and out of fixed-size record fields, and test whether a name belongs to the link, to one key, or
 * to one tag and id.
 */
#include "link/transport/LinkNames.h"

#include "link/transport/Messages.h"

#include <cstring>

namespace lustrane::link {

std::string requestQueueName(const std::string& key, std::int32_t pid) {
    return "vtipcreq" + key + "." + std::to_string(pid);
}

std::string responseQueueName(const std::string& key, std::int32_t pid) {
    return "vtipcrsp" + key + "." + std::to_string(pid);
}

std::string readNameField(const char* field) {
    std::size_t n = 0;
    while (n < kNameFieldSize && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

void writeNameField(char* field, const std::string& name) {
    // Clearing first gives shorter names their ending zero and leaves no old bytes in the field.
    std::memset(field, 0, kNameFieldSize);
    std::memcpy(field, name.data(), name.size() < kNameFieldSize ? name.size() : kNameFieldSize);
}

bool isLinkObjectName(const std::string& posixName, std::string* rest) {
    static const char* const prefixes[] = {"vtipcreq",   "vtipcrsp",    "OutData",    "In",
                                           "MaskBuffer", "CCOutBuffer", "CCInBuffer", "imagecnvcolor",
                                           "SetParams",  "GetParams"};
    for (const char* kind : {"", "lustrane-mutex.", "lustrane-event."})
        for (const char* prefix : prefixes) {
            // With "lustrane-mutex.vtipcreq12.345_mutex" the stem is "lustrane-mutex.vtipcreq",
            // and rest becomes "12.345_mutex".
            const std::string stem = std::string(kind) + prefix;
            if (posixName.compare(0, stem.size(), stem) == 0) {
                if (rest)
                    *rest = posixName.substr(stem.size());
                return true;
            }
        }
    return false;
}

bool isLinkObjectOfKey(const std::string& posixName, const std::string& key) {
    std::string rest;
    if (key.empty() || !isLinkObjectName(posixName, &rest) || rest.compare(0, key.size(), key) != 0)
        return false;
    // The next character must not be a digit: for key "12", a rest of "12.345" matches, but
    // "123.45" belongs to key 123.
    return rest.size() == key.size() || rest[key.size()] < '0' || rest[key.size()] > '9';
}

bool isLinkNumber(const std::string& text) {
    if (text.empty() || text.size() > 10)
        return false;
    // Checks the form and not the range: 9999999999 passes, though it does not fit an int32.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isLinkBufferName(const std::string& name, const std::string& tag, const std::string& id) {
    const std::string stem = tag + id;
    if (id.empty() || name.compare(0, stem.size(), stem) != 0)
        return false;
    if (name.size() == stem.size())
        return true;
    if (name[stem.size()] != '.')
        return false;
    // For tag "OutData" and id "12", "OutData12.3" passes; "OutData12." fails here because its
    // counter is empty.
    const std::string counter = name.substr(stem.size() + 1);
    return isLinkNumber(counter);
}

} // namespace lustrane::link
