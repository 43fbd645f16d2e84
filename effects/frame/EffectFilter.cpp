/*
 * Registers an effect's parameter table and brings stored parameter maps into line with it.
 * defineParameters hands each row to the registry and adds it to a process-wide index, which
 * findParameterSpec searches by key, optionally preferring one effect's own row. Older keys are
 * seeded before the base reader runs and converted in fixUpParameters, while clampToRanges
 * replaces out-of-range numbers and sizes with what EffectParameterReader reads for them. The
 * index is shared by all effect filters under one mutex, and a key is found only after a filter
 * defining it has registered.
 */
#include "effects/frame/EffectFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColor.h"
#include "filter/values/VTColorText.h"

#include <QHash>
#include <QStringList>

#include <mutex>
#include <shared_mutex>

namespace lustrane {

namespace {

// Rows by key. Filled when filters define their parameters, read by render
// tasks on the pool; the rows themselves are static tables.
struct SpecIndex {
    std::shared_mutex mutex;
    QHash<std::int32_t, const ParameterSpec*> rows;
    // Keys that several effects share (the bevel keys) keep each effect's own row.
    QHash<std::pair<std::int32_t, std::int32_t>, const ParameterSpec*> rowsByEffect;
};
// The function-local static is built on first use, and C++ makes that initialisation thread-safe,
// so it needs no lock and does not depend on the order of static initialisers.
SpecIndex& specIndex() {
    static SpecIndex index;
    return index;
}

ValueRange adaptivePart(const ParameterSpec::Range& r) {
    return ValueRange{r.low, r.high};
}
ValueRange fixedPart(const ParameterSpec::Range& r) {
    return ValueRange{r.fixedLow, r.fixedHigh};
}

// "50 FSad" or "12 FSfx": the number and the mode, written as the registry stores sizes.
QString sizeText(const char* text) {
    // Repeated spaces give no empty fields. A text without a mode, or with one other than FSfx,
    // counts as adaptive, so "50" and "50 FSad" give the same result.
    const QStringList fields = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const double value = fields.isEmpty() ? 0.0 : fields.first().toDouble();
    const bool fixed = fields.size() > 1 && fields.at(1) == QLatin1String("FSfx");
    return ScaledValue(fixed ? ScaledValue::kFixed : ScaledValue::kAdaptive, value).toString();
}

} // namespace

int parameterTypeOf(ParameterKind kind) {
    switch (kind) {
    case ParameterKind::Bool:
        return QVariant::Bool;
    case ParameterKind::Integer:
    case ParameterKind::Choice:
        return QVariant::Int;
    case ParameterKind::Number:
        return QVariant::Double;
    default:
        return QVariant::String;
    }
}

QVariant ParameterDefault::value(ParameterKind kind) const {
    switch (m_form) {
    case Form::Flag:
        return m_flag;
    case Form::Integer:
        // A Number row may have its default written as 5, which selects the int constructor;
        // converting it to 5.0 keeps the value's type equal to the registered QVariant::Double.
        if (kind == ParameterKind::Number)
            return static_cast<double>(m_integer);
        return m_integer;
    case Form::Number:
        return m_number;
    case Form::Text:
        if (kind == ParameterKind::Size)
            return sizeText(m_text);
        return QString::fromLatin1(m_text);
    case Form::Colour:
        return colorToString(VTColor::fromRgb(m_colour.r, m_colour.g, m_colour.b));
    case Form::Made:
        return m_make();
    }
    return QVariant();
}

bool ParameterChoices::contains(std::int32_t code) const {
    // The loop needs this-> because the parameter code hides the member function code(int).
    for (int i = 0; i < count; ++i)
        if (this->code(i) == code)
            return true;
    return false;
}

ParameterLimits ParameterSpec::limits() const {
    ParameterLimits l;
    l.value = adaptivePart(range);
    // These two kinds carry a size with two modes; the others leave fixedValue and scaleFactor as
    // ParameterLimits initialises them.
    if (kind == Kind::Size || kind == Kind::DistanceDirection) {
        l.fixedValue = fixedPart(range);
        l.scaleFactor = sizeFactor;
    }
    return l;
}

const ParameterSpec* ParameterTable::find(std::int32_t key) const {
    // With duplicate keys the first row wins here, whereas the shared index keeps the row inserted
    // last.
    for (const ParameterSpec& row : *this)
        if (row.key == key)
            return &row;
    return nullptr;
}

const ParameterSpec* findParameterSpec(std::int32_t key) {
    SpecIndex& index = specIndex();
    std::shared_lock<std::shared_mutex> lock(index.mutex);
    return index.rows.value(key, nullptr);
}

const ParameterSpec* findParameterSpec(std::int32_t key, std::int32_t effect) {
    SpecIndex& index = specIndex();
    std::shared_lock<std::shared_mutex> lock(index.mutex);
    // One shared lock covers both lookups, so no registration can slip in between them.
    if (const ParameterSpec* own = index.rowsByEffect.value({effect, key}, nullptr))
        return own;
    return index.rows.value(key, nullptr);
}

void EffectFilter::defineParameters() {
    for (const ParameterSpec& row : m_table) {
        registerParameter(row.key, parameterTypeOf(row.kind), row.defaultValue.value(row.kind),
                          QString::fromLatin1(row.name), m_code, true, row.limits());
        SpecIndex& index = specIndex();
        // The exclusive lock is taken row by row, after registerParameter has returned, so a
        // concurrent lookup may see a table that is only partly indexed.
        std::unique_lock<std::shared_mutex> lock(index.mutex);
        // insert replaces an existing entry, so a key shared by effects leads here to the row
        // registered last. Entries are not removed, so the tables must outlive every lookup.
        index.rows.insert(row.key, &row);
        index.rowsByEffect.insert({m_code, row.key}, &row);
    }
}

bool EffectFilter::readSettingElement(const QString& setting, const QString& shortName,
                                      ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    seedOlderKeys(m_olderKeys, parameters);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

namespace {

// What the reader makes of a stored number or size outside the row's range; an
// invalid QVariant for a value inside, or a kind without a range. Choices stay as
// stored: an effect decides what a code outside its list draws.
QVariant clampedValue(const ParameterSpec& row, const QVariant& stored, const EffectParameterReader& reader) {
    bool number = false;
    const double d = stored.toDouble(&number);
    // NaN fails both comparisons and unparsable text leaves number false, so both count as out of
    // range and go to the reader.
    const bool inRange = number && d >= row.range.low && d <= row.range.high;
    switch (row.kind) {
    case ParameterKind::Integer:
        // Only the range is checked: a double 3.7 stored for an Integer limited to 0..10 stays 3.7
        // in the map and is rounded to 4 when read.
        return inRange ? QVariant() : QVariant(reader.integer(row.key));
    case ParameterKind::Number:
        return inRange ? QVariant() : QVariant(reader.number(row.key));
    case ParameterKind::Size: {
        const ScaledValue v = parseScaledValue(stored.toString());
        const bool fixed = v.mode == ScaledValue::kFixed;
        // The mode decides which ends apply: with a high of 100 and a fixedHigh of 250, 150 passes
        // as pixels but not as a percentage.
        const double low = fixed ? row.range.fixedLow : row.range.low;
        const double high = fixed ? row.range.fixedHigh : row.range.high;
        return v.value >= low && v.value <= high ? QVariant()
                                                 : QVariant(reader.scaledValue(row.key).toString());
    }
    // DistanceDirection ends here too: its distance stays as stored and is limited when
    // EffectParameterReader::distanceDirection reads it.
    default:
        return QVariant();
    }
}

} // namespace

void EffectFilter::clampToRanges(ParameterMap& parameters) const {
    for (const ParameterSpec& row : m_table) {
        // Absent keys are skipped, not given a default. Each row does its own lookup, so no
        // iterator is used after an insert.
        const auto it = parameters.constFind(row.key);
        if (it == parameters.constEnd())
            continue;
        const QVariant clamped = clampedValue(row, *it, EffectParameterReader(parameters, Rect(), 1.0));
        if (clamped.isValid())
            parameters.insert(row.key, clamped);
    }
}

void EffectFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    applyOlderKeys(m_olderKeys, m_table, parameters);
}

} // namespace lustrane
