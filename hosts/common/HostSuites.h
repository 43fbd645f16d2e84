#pragma once

// The host's services for the plug-in: handles, properties, the action
// descriptor with its own byte form, ZStrings, string IDs and the basic suite.

#include "plugin/hostapi/HostApi.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lustrane::hosts {

using namespace lustrane::hostapi;

extern HandleProcs gHandleProcs;
extern PropertyProcs gPropertyProcs;
extern SPBasicSuite gBasicSuite;

Handle newHandle(std::int32_t size);
void disposeHandle(Handle h);
std::int32_t handleSize(Handle h);
std::vector<std::uint8_t> handleBytes(Handle h);
Handle handleFrom(const std::vector<std::uint8_t>& bytes);

// One descriptor value: its type code and the value.
struct DescriptorValue {
    DescriptorTypeID type = 0;
    std::u16string text;
    std::int32_t integer = 0;
    double number = 0;
    bool boolean = false;
};
using DescriptorEntries = std::vector<std::pair<DescriptorKeyID, DescriptorValue>>;
std::vector<std::uint8_t> serialiseDescriptor(const DescriptorEntries& entries);
DescriptorEntries deserialiseDescriptor(const std::vector<std::uint8_t>& bytes);

struct HostSettings {
    bool playingAction = false;
    bool smartLayer = false;
    std::u16string documentName = u"testhost";
    std::set<std::string> knownStringIDs;
    bool offerSuites = true;
    std::intptr_t watchSuspension = 0;
    int acquired = 0;
};
HostSettings& hostSettings();

} // namespace lustrane::hosts
