#pragma once

#include "effects/frame/OlderKeys.h"
#include "filter/Filter.h"
#include "filter/ParameterRegistry.h"

#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace lustrane {

// What a parameter holds; it decides the registered type, how the default
// is written and how EffectParameterReader reads the value.
enum class ParameterKind {
    Bool,
    Integer,
    Number,
    Size, // ScaledValue text
    Colour,
    Choice, // one of a list of four-character codes
    Text,
    Gradient,
    BevelCurve,
    Lighting,
    LayerFill,
    DistanceDirection, // a size and a direction
};

// The registered type number (1 bool, 2 int, 6 double, 10 text) of a kind.
int parameterTypeOf(ParameterKind kind);

struct Rgb {
    int r, g, b;
};

// A row's default as it is written in the table: a number, a flag, a text
// ("50 FSad" for a size), an RGB colour or, for a compound value, the
// function that builds its text.
class ParameterDefault {
public:
    constexpr ParameterDefault(bool flag) : m_form(Form::Flag), m_flag(flag) {}
    constexpr ParameterDefault(int integer) : m_form(Form::Integer), m_integer(integer) {}
    constexpr ParameterDefault(double number) : m_form(Form::Number), m_number(number) {}
    constexpr ParameterDefault(const char* text) : m_form(Form::Text), m_text(text) {}
    constexpr ParameterDefault(Rgb colour) : m_form(Form::Colour), m_colour(colour) {}
    constexpr ParameterDefault(QString (*make)()) : m_form(Form::Made), m_make(make) {}

    // The value registered for a parameter of the kind.
    QVariant value(ParameterKind kind) const;

private:
    enum class Form { Flag, Integer, Number, Text, Colour, Made };
    Form m_form;
    bool m_flag = false;
    int m_integer = 0;
    double m_number = 0.0;
    const char* m_text = nullptr;
    Rgb m_colour{0, 0, 0};
    QString (*m_make)() = nullptr;
};

// One code a choice takes, with the text its list item or radio button shows
// (translated in the general context) and the button's tooltip (translated in
// the panel's context).
struct ParameterChoice {
    std::int32_t code;
    const char* label = nullptr;
    const char* tooltip = nullptr;
};

// The codes a choice takes and the one an unknown value reads as; labelled
// once the effect's panel lists them.
struct ParameterChoices {
    const std::int32_t* codes = nullptr;
    int count = 0;
    std::int32_t fallback = 0;
    const ParameterChoice* items = nullptr; // in place of codes

    std::int32_t code(int i) const { return items ? items[i].code : codes[i]; }
    bool contains(std::int32_t code) const;
};
template <std::size_t N>
constexpr ParameterChoices choices(const std::int32_t (&codes)[N], std::int32_t fallback) {
    return ParameterChoices{codes, static_cast<int>(N), fallback, nullptr};
}
template <std::size_t N>
constexpr ParameterChoices choices(const ParameterChoice (&items)[N], std::int32_t fallback) {
    return ParameterChoices{nullptr, static_cast<int>(N), fallback, items};
}

// One slider's travel: its ends, an optional midpoint (midpointValue sits at the
// fraction midpointPosition of the travel, each side linear; 0 is one linear
// scale) and the step of its edit box's arrows.
struct SliderTravel {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    double midpointValue = 0.0;
    double midpointPosition = 0.0;
    double step = 1.0;
};

// What the panel's slider offers. A size gives its adaptive percentages, then
// its fixed pixels; every other number only the first.
struct ParameterSlider {
    SliderTravel travel;
    SliderTravel fixed;

    constexpr ParameterSlider() = default;
    constexpr ParameterSlider(double low, double high) : travel{low, high} {}
    constexpr ParameterSlider(double low, double high, double fixedLow, double fixedHigh)
        : travel{low, high}, fixed{fixedLow, fixedHigh} {}

    constexpr ParameterSlider withMidpoint(double value, double position) const {
        return with(&ParameterSlider::travel, value, position);
    }
    constexpr ParameterSlider withStep(double step) const { return with(&ParameterSlider::travel, step); }
    constexpr ParameterSlider withFixedMidpoint(double value, double position) const {
        return with(&ParameterSlider::fixed, value, position);
    }
    constexpr ParameterSlider withFixedStep(double step) const { return with(&ParameterSlider::fixed, step); }

private:
    constexpr ParameterSlider with(SliderTravel ParameterSlider::*which, double value, double position) const {
        ParameterSlider s = *this;
        (s.*which).midpointValue = value;
        (s.*which).midpointPosition = position;
        return s;
    }
    constexpr ParameterSlider with(SliderTravel ParameterSlider::*which, double step) const {
        ParameterSlider s = *this;
        (s.*which).step = step;
        return s;
    }
};

// One row of an effect's parameter table: everything the registry, the
// reader and the panels know of the parameter.
struct ParameterSpec {
    using Kind = ParameterKind;

    // Unbounded where not given. A size (and the distance of a distance and
    // direction) gives its adaptive percentages, then its fixed full-size pixels.
    struct Range {
        double low = -std::numeric_limits<double>::infinity();
        double high = std::numeric_limits<double>::infinity();
        double fixedLow = -std::numeric_limits<double>::infinity();
        double fixedHigh = std::numeric_limits<double>::infinity();
    };

    std::int32_t key;
    Kind kind;
    ParameterDefault defaultValue;
    // The control's label (translated in the general context).
    const char* name;
    // The control's tooltip (translated in the panel's context); null where the
    // control brings its own.
    const char* tooltip = nullptr;
    // What the effect renders soundly; wider than the slider wherever stored
    // or scripted values may go further.
    Range range = {};
    ParameterSlider slider = {};
    // A size: the fraction of the size basis's diagonal that 100 % stands for.
    float sizeFactor = 1.0f;
    // A size: the least it reads as, in the pixels the reader gives (render or full-size).
    float minimumPixels = 0.0f;
    ParameterChoices choiceList = {};

    ParameterLimits limits() const;
};

// An effect's rows, in registration order. The rows are static tables: the
// reader finds them by key long after the filter registered them.
struct ParameterTable {
    const ParameterSpec* rows = nullptr;
    std::size_t count = 0;

    const ParameterSpec* begin() const { return rows; }
    const ParameterSpec* end() const { return rows + count; }
    const ParameterSpec* find(std::int32_t key) const;
};

// The row registered for a key by any effect's defineParameters; null when none.
const ParameterSpec* findParameterSpec(std::int32_t key);
// The effect's own row for the key, else any effect's; null when none.
const ParameterSpec* findParameterSpec(std::int32_t key, std::int32_t effect);

// The base of every effect filter: the answers all effects share and the
// registration of the effect's parameter table.
class EffectFilter : public Filter {
public:
    using Kind = ParameterKind;
    using Slider = ParameterSlider;
    using Choice = ParameterChoice;
    using Older = OlderKey;
    using Stored = OlderStored;
    using Conversion = OlderConversion;

    std::int32_t effectCode() const { return m_code; }
    const ParameterTable& parameterTable() const { return m_table; }
    const OlderKeyTable& olderKeyTable() const { return m_olderKeys; }

    QByteArray pluginIdentifier() const override { return QByteArray(); }
    // Registers the table's rows, in order, owned by the effect and saved in presets.
    void defineParameters() override;
    QStringList legacySettingsFolders(const QString&) const override { return QStringList(); }
    int effectCount() const override { return 1; }
    // Older settings: the base reader after the older keys are seeded, then the rows'
    // conversions. An effect overrides these only for what no row says, calling them first.
    bool readSettingElement(const QString& setting, const QString& shortName, ParameterMap& parameters,
                            QString& log) const override;
    void fixUpParameters(ParameterMap& parameters, const QString& shortName) const override;
    // Numbers and sizes outside their row's range become what EffectParameterReader
    // reads for them; values inside are left as stored.
    void clampToRanges(ParameterMap& parameters) const override;

protected:
    explicit EffectFilter(std::int32_t code, ParameterTable table = ParameterTable(),
                          OlderKeyTable olderKeys = OlderKeyTable())
        : m_code(code), m_table(table), m_olderKeys(olderKeys) {}

private:
    std::int32_t m_code;
    ParameterTable m_table;
    OlderKeyTable m_olderKeys;
};

// An effect filter with its 8-bit and 16-bit Pipeline as members, made with
// the filter and destroyed with it (16-bit first).
template <template <class> class Pipeline> class EffectFilterWith : public EffectFilter {
public:
    RenderPipeline<uchar>* renderPipeline8() override { return &m_pipeline8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_pipeline16; }

protected:
    explicit EffectFilterWith(std::int32_t code)
        : EffectFilter(code), m_pipeline8(this), m_pipeline16(this) {}
    template <std::size_t N>
    EffectFilterWith(std::int32_t code, const ParameterSpec (&rows)[N])
        : EffectFilter(code, ParameterTable{rows, N}), m_pipeline8(this), m_pipeline16(this) {}
    template <std::size_t N, std::size_t M>
    EffectFilterWith(std::int32_t code, const ParameterSpec (&rows)[N], const OlderKey (&olderKeys)[M])
        : EffectFilter(code, ParameterTable{rows, N}, OlderKeyTable{olderKeys, M}), m_pipeline8(this),
          m_pipeline16(this) {}

private:
    Pipeline<uchar> m_pipeline8;
    Pipeline<ushort> m_pipeline16;
};

} // namespace lustrane
