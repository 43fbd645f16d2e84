#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testhost {

// The bytes of the ELF section name of file, empty when there is none.
std::vector<std::uint8_t> readElfSection(const std::string& file, const std::string& name);
// The resource records of the plug-in's section: type ("PIPL", "AETE") to bytes.
std::map<std::string, std::vector<std::uint8_t>> splitResources(const std::vector<std::uint8_t>& section);

struct PiplSummary {
    std::string entryName; // '8664'
    std::string name;      // 'name'
    std::int32_t propertyCount = 0;
};
PiplSummary readPipl(const std::vector<std::uint8_t>& pipl);

struct AeteParameter {
    std::string name;
    std::string key;
    std::string type;
};
std::vector<AeteParameter> readAeteParameters(const std::vector<std::uint8_t>& aete);

} // namespace testhost
