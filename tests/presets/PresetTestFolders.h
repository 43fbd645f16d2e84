#pragma once

#include "effects/EffectFilters.h"
#include "presets/PresetReader.h"
#include "tests/filter/TestSupport.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace lustrane::test {

// A temporary folder as both the machine-wide and the user's application data,
// with the effects and the preset reader installed, for loading presets by name.
class PresetTestFolders {
public:
    explicit PresetTestFolders(const char* applicationName) {
        QCoreApplication::setOrganizationName("LustraneTest");
        QCoreApplication::setApplicationName(applicationName);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        m_scope.environment.common = m_dir.path() + "/common";
        m_scope.environment.user = m_dir.path() + "/user";
        m_scope.environment.roaming = m_dir.path() + "/user";
        registerEffectFilters();
        installPresetReaders();
    }

    QString factoryFolder() const { return m_dir.path() + "/common/Vantroke/Lustrane 7/Lustrane"; }
    QString userFolder() const { return m_dir.path() + "/user/Vantroke/Lustrane 7/Lustrane"; }

private:
    QTemporaryDir m_dir;
    ScopedEnvironment m_scope;
};

} // namespace lustrane::test
