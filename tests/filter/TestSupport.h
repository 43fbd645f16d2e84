#pragma once

#include "filter/Filter.h"
#include "filter/FilterEnvironment.h"
#include "filter/IFilterHost.h"

#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace lustrane::test {

// Folders and language under the test's control.
class FakeEnvironment : public FilterEnvironment {
public:
    QString language = QStringLiteral("en-us");
    QString common;
    QString user;
    QString roaming;
    mutable QStringList warnings;

    QString uiLanguage() const override { return language; }
    QString commonAppDataPath() const override { return common; }
    QString userFolder() const override { return user; }
    QString roamingAppDataPath() const override { return roaming; }
    void warnUserFolderInaccessible(const QString&, const QString& message) const override {
        warnings << message;
    }
};

// Installs a FakeEnvironment for the lifetime of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment() { setFilterEnvironment(&environment); }
    ~ScopedEnvironment() { setFilterEnvironment(nullptr); }
    FakeEnvironment environment;
};

class FakeHost : public IFilterHost {
public:
    Rect bounds{0, 0, 640, 480};
    Rect maskRect{0, 0, 640, 480};
    PixelFormat format = PixelFormat::rgb();
    bool selection = false;
    bool transparency = false;
    bool fullyOpaque = true;
    int conversions = 0;

    Rect currentImageBounds() const override { return bounds; }
    Rect currentMaskRect() const override { return maskRect; }
    PixelFormat currentPixelFormat() const override { return format; }
    bool currentImageHasSelection() const override { return selection; }
    bool hasTransparencyMask() const override { return transparency; }
    bool isMaskFullyOpaque() const override { return fullyOpaque; }
    // Inverts each component so a test can see the conversion happened.
    void convertColor(int, const std::uint16_t* from, int, std::uint16_t* to) override {
        ++conversions;
        for (int i = 0; i < 4; ++i)
            to[i] = static_cast<std::uint16_t>(255 - from[i]);
    }
};

// Records what the umbrella's pipeline asks of an effect's pipeline.
template <class T> class RecordingPipeline : public RenderPipeline<T> {
public:
    explicit RecordingPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
    void buildStages(const ParameterMap&) override { ++builds; }
    void setFinalRender(int flag) override { finalFlags.push_back(flag); }
    RectList tileRects(const Rect& area, const ParameterMap&) override { return RectList{area, tileMarker}; }

    int builds = 0;
    std::vector<int> finalFlags;
    Rect tileMarker;
};

// A stand-in effect: its code as marker tile, one own saved key "<xx>k1".
class FakeEffect : public Filter {
public:
    explicit FakeEffect(std::int32_t code);

    bool requiresShape() const override { return shape == 2; }
    bool worksBetterWithShape() const override { return shape == 1; }
    bool supportsCMYK() const override { return cmyk; }
    int outputLayerMode(int, const ParameterMap&) const override { return layerMode; }
    QByteArray pluginIdentifier() const override { return QByteArray(); }
    void defineParameters() override;
    QString shortName() const override { return m_shortName; }
    RenderPipeline<uchar>* renderPipeline8() override { return &pipeline8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &pipeline16; }
    bool readSettingElement(const QString& setting, const QString& name, ParameterMap& parameters,
                            QString& log) const override;
    void fixUpParameters(ParameterMap& parameters, const QString& name) const override;
    QStringList legacySettingsFolders(const QString&) const override { return QStringList(); }
    int effectCount() const override { return 1; }

    std::int32_t code;
    int shape = 0; // 0 none, 1 better with shape, 2 required
    bool cmyk = true;
    int layerMode = 1;
    mutable int readCalls = 0;
    mutable int fixUpCalls = 0;
    RecordingPipeline<uchar> pipeline8;
    RecordingPipeline<ushort> pipeline16;

private:
    QString m_shortName;
};

// The key FakeEffect registers for a code.
std::int32_t ownKeyOf(std::int32_t code);
// Registers FakeEffect for all 33 codes (Texture Noise without CMYK, like the real one).
void registerFakeEffects();

} // namespace lustrane::test
