#pragma once

#include "PresetTestFolders.h"

#include "app/SettingLookup.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "renderkit/reflection/ReflectionMapServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace lustrane::test {

// The preset folders' settings want an application object; one for the rest of the process.
inline int ensureCoreApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_presets";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    return 0;
}

// The reflection maps we ship as both the factory's and the user's, so that a setting that names
// one shades with it; until ~ShippedReflectionMaps.
struct ShippedReflectionMaps {
    ShippedReflectionMaps() {
        ReflectionMapServices maps;
        maps.factorySettingsFolder = [] { return QStringLiteral(LUSTRANE_SOURCE_DIR "/resources"); };
        maps.userSettingsFolder = maps.factorySettingsFolder;
        setReflectionMapServices(maps);
    }
    ~ShippedReflectionMaps() { setReflectionMapServices(ReflectionMapServices()); }
    ShippedReflectionMaps(const ShippedReflectionMaps&) = delete;
    ShippedReflectionMaps& operator=(const ShippedReflectionMaps&) = delete;
};

// The presets we ship in resources/Presets (those whose file matches pattern), installed as
// factory presets of a temporary folder, and a filter service that loads them by name as
// "-s:Category, Name" does.
class ShippedFactoryPresets {
public:
    explicit ShippedFactoryPresets(const char* applicationName, const QString& pattern = QStringLiteral("*.f1s"))
        : m_folders((ensureCoreApplication(), applicationName)),
          m_service(createGeneralFilter(nullptr, 0), &destroyGeneralFilter) {
        const QString shipped = QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets");
        EXPECT_TRUE(QDir().mkpath(m_folders.factoryFolder()));
        for (const QString& file : QDir(shipped).entryList({pattern}, QDir::Files, QDir::Name)) {
            EXPECT_TRUE(QFile::copy(shipped + '/' + file, m_folders.factoryFolder() + '/' + file))
                << file.toStdString();
            m_names.append(QString(file).chopped(4).replace(QStringLiteral("__"), QStringLiteral(", ")));
        }
    }

    // Every installed preset's "Category, Name", in the files' order.
    const QStringList& names() const { return m_names; }

    // The parameters of setting (a preset's "Category, Name" or an effect's name) over the
    // effect's defaults, into parameters; false when nothing of that name exists.
    bool load(const QString& setting, ParameterMap& parameters) {
        auto& general = *dynamic_cast<GeneralFilter*>(m_service.get());
        general.currentParameters().insert(keys::FilterMode, 0);
        if (!applySettingByName(general, setting))
            return false;
        parameters = general.currentParameters();
        return true;
    }

private:
    PresetTestFolders m_folders;
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> m_service;
    QStringList m_names;
};

} // namespace lustrane::test
