/*
 * Gives the reflection map tests a private pair of map folders, a helper that writes generated
 * maps into them, and an abort tester that trips after a set number of polls. The fixture
 * registers its folders and converter through the global map services before each test and puts
 * default services back afterwards. Tests can call install again to swap the whole set, for
 * instance to run without a converter.
 */
#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "renderkit/reflection/ReflectionMapServices.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

namespace lustrane::test {

// Factory and user folders in a temporary directory, installed as the map services for
// the lifetime of the fixture. The colour converter turns RGB maps into gray by averaging.
class ReflectionMapFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        m_factory = m_root.path() + QStringLiteral("/factory");
        m_user = m_root.path() + QStringLiteral("/user");
        QDir().mkpath(m_factory + QStringLiteral("/ReflectionMaps"));
        QDir().mkpath(m_user + QStringLiteral("/ReflectionMaps"));
        install(true);
    }
    // The installed converter holds a pointer to this fixture, so the services must be reset
    // before the fixture is destroyed.
    void TearDown() override { setReflectionMapServices(ReflectionMapServices()); }

    void install(bool withConverter) {
        ReflectionMapServices s;
        const QString factory = m_factory, user = m_user;
        s.factorySettingsFolder = [factory] { return factory; };
        s.userSettingsFolder = [user] { return user; };
        if (withConverter)
            s.convertImageColorSpace = [this](std::shared_ptr<Image<uchar>>& image,
                                              const PixelFormat& target) -> VTResult {
                // Counted before the format check, so refused conversions count too.
                ++m_conversions;
                if (target.mode != PixelFormat::kModeGray || image->format.colourChannels != 3 ||
                    image->format.hasAlpha)
                    return kResultFailed;
                // The result goes into a new image and replaces the caller's pointer only once
                // complete, because the loop still reads the three-channel samples through it.
                // Averages round down: 10, 20 and 40 give 23.
                auto gray = std::make_shared<Image<uchar>>(PixelFormat::make(PixelFormat::kModeGray, 1, false),
                                                           image->bounds());
                for (int y = image->bounds().top; y < image->bounds().bottom; ++y)
                    for (int x = image->bounds().left; x < image->bounds().right; ++x) {
                        const uchar* p = image->pixelPtr(x, y);
                        *gray->pixelPtr(x, y) = static_cast<uchar>((p[0] + p[1] + p[2]) / 3);
                    }
                image = gray;
                return kResultDone;
            };
        setReflectionMapServices(s);
    }

    QString mapPath(bool factory, const QString& name) const {
        return (factory ? m_factory : m_user) + QStringLiteral("/ReflectionMaps/") + name;
    }
    // Saves a generated RGB map where value(x, y) gives the three samples.
    template <class F>
    void saveMap(bool factory, const QString& name, int w, int h, F value) const {
        // QImage picks the file format from the extension in the name, so a .jpg map is lossy and
        // may not read back the exact samples.
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto c = value(x, y);
                image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
            }
        ASSERT_TRUE(image.save(mapPath(factory, name)));
    }

    QTemporaryDir m_root;
    QString m_factory;
    QString m_user;
    std::atomic<int> m_conversions{0};
};

// An abort tester that reports aborted from the nth poll on.
class AbortAfter : public AbortTester {
public:
    explicit AbortAfter(int polls) : m_left(polls) {}
    // fetch_sub returns the count before the decrement: with 2, the first two polls see 2 and 1
    // and answer false, and the third sees 0 and answers true, as do later ones. The counter is
    // mutable because this method is const.
    bool isAborted() const override { return m_left.fetch_sub(1) <= 0; }

private:
    mutable std::atomic<int> m_left;
};

} // namespace lustrane::test
