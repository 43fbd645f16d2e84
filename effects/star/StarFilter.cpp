/*
 * Describes the star effect to the rest of the program: its parameter table with defaults, the
 * mapping of older keys, and the rectangle the star can cover. The placement travels as one text
 * value, which StarValue parses and writes. Older settings held it as four separate keys, so
 * reading first seeds those keys and the later fix-up folds them into the single text. The
 * rectangle is worked out from the same placement and side count that the table defines.
 */
#include "effects/star/StarFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/EffectParameters.h"
#include "effects/star/StarValue.h"
#include "filter/values/ColorGradient.h"
#include "filter/ParameterKeys.h"
#include "image/math/StableMath.h"

#include <cmath>

namespace lustrane {

const EffectIdentity StarFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Star"), 27, true, "Star", EffectGroup::Texture};

namespace {

constexpr ParameterChoice kTypes[] = {
    {StarFilter::kClassic, QT_TRANSLATE_NOOP("QObject", "Classic"),
     QT_TRANSLATE_NOOP("StarUI", "Renders sharp edged polygons and stars")},
    {StarFilter::kCurvy, QT_TRANSLATE_NOOP("QObject", "Curvy"),
     QT_TRANSLATE_NOOP("StarUI",
                       "Renders more complex stars and gears with curved edges and more shape options")},
    {StarFilter::kIrregular, QT_TRANSLATE_NOOP("QObject", "Irregular"),
     QT_TRANSLATE_NOOP("StarUI", "Renders stars and gears with irregular and alternating tip lengths")},
};

} // namespace

// A count below 3 has no star to draw (and would divide by zero in the output rectangle): the
// table holds it to the panel's 3 … 50. An unknown type draws as Curvy.
// clang-format off
const ParameterSpec StarFilter::kParameters[] = {
    // key          kind            default                 name, tooltip                   range        slider       size factor, minimum, choices
    {kType,         Kind::Choice,   kClassic,               "Star Type", QT_TRANSLATE_NOOP("StarUI", "Choose the type of star"),           {},          {},          1.0f, 0.0f, choices(kTypes, kCurvy)},
    {kPlacement,    Kind::Text,     defaultPlacementText,   "Star In-Preview"},
    {kSides,        Kind::Integer,  5,                      "Number of Sides", QT_TRANSLATE_NOOP("StarUI", "Number of points on the star"),     {3, 50},     {3, 50}},
    {kIndentation,  Kind::Integer,  70,                     "Indentation", QT_TRANSLATE_NOOP("StarUI", "Amount of indentation to the center of the star"),         {0, 100},    {0, 100}},
    {kBulge,        Kind::Integer,  0,                      "Side Bulge", QT_TRANSLATE_NOOP("StarUI", "Amount of curvy bend of the star edges"),          {-50, 50},   {-50, 50}},
    {kFlattenTips,  Kind::Integer,  0,                      "Flatten Tips", QT_TRANSLATE_NOOP("StarUI", "Amount the tips of the star are squared off"),        {0, 100},    {0, 100}},
    {kGap,          Kind::Integer,  0,                      "Gap", QT_TRANSLATE_NOOP("StarUI", "Distance between the base of the points"),                 {0, 100},    {0, 100}},
    {kIrregularity, Kind::Integer,  0,                      "Spike Irregularity", QT_TRANSLATE_NOOP("StarUI", "Increases the variability of the tip lengths and angles"),  {0, 100},    {0, 100}},
    {kAlternation,  Kind::Integer,  0,                      "Alternating Spikes", QT_TRANSLATE_NOOP("StarUI", "Increases the difference in length between alternating tips"),  {0, 100},    {0, 100}},
    {kSeed,         Kind::Integer,  1,                      "Random Seed"},
    {kSingleColor,  Kind::Bool,     false,                  "Single color", QT_TRANSLATE_NOOP("StarUI", "Fill the star with a single color")},
    {kColor,        Kind::Colour,   Rgb{221, 180, 32},      "Star Color", QT_TRANSLATE_NOOP("StarUI", "The single color used to fill the star")},
    {kGradient,     Kind::Gradient, defaultGradientText,    "Gradient Editor"},
    {kRadiate,      Kind::Bool,     false,                  "Radiate from center", QT_TRANSLATE_NOOP("StarUI", "Color extends from the center point of the star instead of the edges")},
    {kOpacity,      Kind::Integer,  100,                    "Overall Opacity", QT_TRANSLATE_NOOP("StarUI", "Opacity of the effect"),     {0, 100},    {0, 100}},
};
// clang-format on

QString StarFilter::defaultPlacementText() {
    // Parsing an empty string gives the starting value; the fields set below then replace its
    // direction, distance, orientation and radius. The clamp runs last, so the default text obeys
    // the same limits as a placement read back later.
    StarValue v;
    v.fromString(QString());
    v.centerDirection = 0;
    v.centerDistance = ScaledValue(ScaledValue::kAdaptive, 0);
    v.orientation = 18;
    v.radius = ScaledValue(ScaledValue::kAdaptive, 21);
    v.clamp();
    return v.toString();
}

QString StarFilter::defaultGradientText() {
    // The default gradient's own stops sit at location 0, where the first stops replace them.
    ColorGradient gradient;
    const VTColor red = VTColor::fromRgb(255, 0, 0), white = VTColor::fromRgb(255, 255, 255),
                  blue = VTColor::fromRgb(0, 34, 255);
    // Locations run from 0 to 65536. Equal neighbouring stops hold a flat band: red up to 23040,
    // white from 27136 to 43521 and blue from 46337 on. The colours blend only in the two short
    // gaps between the bands, the first 4096 wide and the second 2816.
    gradient.setColorStop(0, {red, 38677});
    gradient.setColorStop(23040, {red, 32768});
    gradient.setColorStop(27136, {white, 32768});
    gradient.setColorStop(43521, {white, 32768});
    gradient.setColorStop(46337, {blue, 32768});
    gradient.setColorStop(65536, {blue, 32768});
    gradient.setOpacityStop(0, {65536, 32768});
    gradient.setOpacityStop(65536, {65536, 32768});
    gradient.smoothness = 0;
    ColorGradientRecord record;
    gradient.toRecord(record);
    return record.toString();
}

// The seed is carried over from the shared random seed key, and the gradient keeps its key while
// its stored value is converted.
const OlderKey StarFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::upgrade(Conversion::Gradient, kGradient),
};

StarFilter::StarFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

int StarFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString StarFilter::shortName() const {
    return QStringLiteral("Super Star");
}

Rect StarFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                    const ParameterMap& parameters) const {
    const EffectParameterReader reader(parameters, bounds, scale);
    StarValue v(reader.text(kPlacement));
    // Clamped before use, so an out-of-range placement text cannot produce an oversized rectangle.
    v.clamp();
    const double r = v.radiusInPixels(bounds, scale);
    const int n = reader.integer(kSides);
    // The angle is half the step between two tips. Dividing by its cosine gives the corner radius
    // of a regular polygon whose sides lie at distance r, the same factor buildStarOutline applies
    // to its inner radius. Five sides give about 1.236 r and three give 2 r; two would divide by a
    // cosine of about zero.
    const double h = r / stableCos(6.283185307 / (2 * n));
    // The centre is taken between the first and last pixel, right and bottom being exclusive: an
    // input from 0 to 101 centres on 50. With h = 20 the edges then round to 30 and 70.
    const double cx = (input.right - input.left - 1) * 0.5 + input.left;
    const double cy = (input.bottom - input.top - 1) * 0.5 + input.top;
    Rect result(static_cast<std::int32_t>(std::floor(cx - h + 0.5)),
                static_cast<std::int32_t>(std::floor(cy - h + 0.5)),
                static_cast<std::int32_t>(std::floor(cx + h + 0.5)),
                static_cast<std::int32_t>(std::floor(cy + h + 0.5)));
    // Radius and distance are measured against bounds, while the square is centred on input. The
    // direction is in degrees, counterclockwise, so y is negated: 45 degrees at distance 10 moves
    // the square 7 pixels right and 7 up.
    const double d = v.distanceInPixels(bounds, scale);
    const double a = v.centerDirection * 0.017453292;
    // Truncated toward zero, as the render's centre falls between pixels.
    result.translate(
        IntPoint{static_cast<std::int32_t>(stableCos(a) * d), static_cast<std::int32_t>(-stableSin(a) * d)});
    return result;
}

bool StarFilter::readSettingElement(const QString& setting, const QString& shortName,
                                    ParameterMap& parameters, QString& log) const {
    // The older placement, kept as four keys.
    parameters.insert(kLegacyDirection, 0.0);
    // The four keys are set before the base method runs, so whatever it stores under them wins.
    // Setting them afterwards would wipe out the values just read, and leaving them out would let
    // values already in the map reach fixUpParameters.
    parameters.insert(kLegacyOrientation, 0.0);
    parameters.insert(kLegacyDistance, QString());
    parameters.insert(kLegacyRadius, QString());
    return EffectFilter::readSettingElement(setting, shortName, parameters, log);
}

void StarFilter::fixUpParameters(ParameterMap& parameters, const QString& shortName) const {
    // The base fix-up comes first and the placement is written last, so a placement already in the
    // map is replaced by the one built from the four older keys.
    EffectFilter::fixUpParameters(parameters, shortName);
    // A missing key reads as (and is left in the map as) an empty value.
    StarValue v{QString()};
    // Angles stop at the ends of the range instead of wrapping: 400 becomes 360, not 40.
    v.centerDirection = clampToRange(parameters[kLegacyDirection].toDouble(), 0.0, 360.0);
    v.centerDistance = parseScaledValue(parameters[kLegacyDistance].toString());
    v.orientation = clampToRange(parameters[kLegacyOrientation].toDouble(), 0.0, 360.0);
    v.radius = parseScaledValue(parameters[kLegacyRadius].toString());
    v.clamp();
    parameters.insert(kPlacement, v.toString());
}

} // namespace lustrane
