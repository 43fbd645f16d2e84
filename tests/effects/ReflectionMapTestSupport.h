#pragma once

#include "renderkit/reflection/ReflectionMapServices.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace lustrane::test {

// A user maps folder with one small map, "sky.png" (a gradient, so a map's blur and offset show);
// loads are counted where the loader asks for the folder.
class CountedReflectionMapFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        const QString user = m_root.path() + QStringLiteral("/user");
        QDir().mkpath(user + QStringLiteral("/ReflectionMaps"));
        QImage sky(32, 24, QImage::Format_RGB888);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                sky.setPixel(x, y, qRgb(x * 8, 255 - y * 10, 120));
        ASSERT_TRUE(sky.save(user + QStringLiteral("/ReflectionMaps/sky.png")));
        ReflectionMapServices services;
        services.userSettingsFolder = [this, user] {
            ++m_loads;
            return user;
        };
        services.factorySettingsFolder = services.userSettingsFolder;
        setReflectionMapServices(services);
    }
    void TearDown() override { setReflectionMapServices(ReflectionMapServices()); }

    QTemporaryDir m_root;
    std::atomic<int> m_loads{0};
};

} // namespace lustrane::test
