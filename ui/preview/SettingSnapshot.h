#pragma once

#include "filter/ParameterMap.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// One state of the setting being edited, never changed once made. Versions grow with
// each change, so a render can tell whether what it shows is still the newest.
struct SettingSnapshot {
    SettingSnapshot(const ParameterMap& setting, std::uint64_t version) : setting(setting), version(version) {}

    const ParameterMap setting;
    const std::uint64_t version;
};

using SettingSnapshotPtr = std::shared_ptr<const SettingSnapshot>;

// Hands out snapshots of a map that others edit: the same snapshot while the map is
// unchanged, a newer one once it differs. The copy shares the map's data until the map
// is next written, so an unchanged map costs no copy.
class SettingSnapshots {
public:
    SettingSnapshotPtr of(const ParameterMap& map) {
        if (!m_last || m_last->setting != map)
            m_last = std::make_shared<const SettingSnapshot>(map, ++m_version);
        return m_last;
    }
    std::uint64_t newestVersion() const { return m_version; }

private:
    SettingSnapshotPtr m_last;
    std::uint64_t m_version = 0;
};

} // namespace lustrane
