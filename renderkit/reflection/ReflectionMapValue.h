#pragma once

#include "filter/values/FourCC.h"

#include <QString>

#include <cstdint>

namespace lustrane {

// The reflection-map parameter of Chrome, Diamond Plate, Glass and Ripples. Its text form
// is mode, factory, strength, blur and fileName joined by "*^*".
struct ReflectionMapValue {
    static constexpr int kModeNone = 0;
    static constexpr int kModeFromFile = 1;

    int mode = kModeNone;
    bool factory = false;
    double strength = 0.0;
    double blur = 0.0;
    QString fileName;
    // Kept beside the value for the control; not part of the text form.
    QString displayName;

    ReflectionMapValue() = default;
    // The empty value, then the text parsed when it is not empty.
    explicit ReflectionMapValue(const QString& text);

    // Mode, factory, strength, blur and fileName equal (displayName is not compared).
    bool sameMap(const ReflectionMapValue& other) const {
        return mode == other.mode && factory == other.factory && strength == other.strength &&
               blur == other.blur && fileName == other.fileName;
    }
};

QString formatReflectionMapValue(const ReflectionMapValue& value);

// Fewer than five fields give the empty value (mode 0, both texts cleared); a field that
// does not convert gives 0; fields after the fifth are ignored; displayName is kept.
ReflectionMapValue parseReflectionMapValue(const QString& text);
void parseReflectionMapValue(const QString& text, ReflectionMapValue& value);

// The file name up to its last "." when that "." is not the first character, else the whole name.
QString reflectionMapDisplayName(const QString& fileName);

// The map blur's size factor: a blur of 100 % is 5 % of the map's diagonal. It is registered
// under 'CHrb' (Chrome's and Glass's older blur key) for all four effects, and the map set-up
// blurs by this same constant.
constexpr std::int32_t kReflectionMapBlurKey = fourCC("CHrb");
constexpr float kReflectionMapBlurSizeFactor = 0.05f;
// Registers kReflectionMapBlurSizeFactor as the size factor of kReflectionMapBlurKey; the key
// itself is no parameter of its own (no type, never saved).
void registerReflectionMapBlurScale();

// The text of a factory map's value: an effect's default.
QString factoryReflectionMapText(int mode, double strength, double blur, const QString& fileName);

} // namespace lustrane
