/*
 * Gives the answers a filter has when it overrides nothing, and the handling of parameter maps
 * that filters share. A map is filled with the registered defaults, a preset's XML can then be
 * read over it, and pruning cuts it down to what a preset stores. Reading has to come after
 * filling, because it changes only keys the map already has and takes each value's type from the
 * one stored there.
 */
#include "filter/Filter.h"

#include "filter/FilterEnvironment.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/ProductNames.h"

#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace lustrane {

Filter::Filter() : m_parameters(newParameterMap()) {}

Filter::~Filter() = default;

ParameterMap& Filter::parameters(int) {
    return m_parameters;
}
// The base keeps no setting state: these setters drop what they get, and the queries below answer
// empty or false.
void Filter::setCategory(const QString&, int) {}
void Filter::setSettingName(const QString&, int) {}
void Filter::setModified(bool, int) {}
void Filter::setUserSetting(bool, int) {}
QString Filter::category(int) const {
    return QString();
}
QString Filter::settingName(int) const {
    return QString();
}
bool Filter::isModified(int) const {
    return false;
}
bool Filter::isUserSetting(int) const {
    return false;
}
int Filter::outputLayerMode(int, const ParameterMap&) const {
    return 0;
}

void Filter::setDefaultParameters(ParameterMap& parameters) const {
    const auto& definitions = ParameterRegistry::instance().definitions();
    for (auto it = definitions.constBegin(); it != definitions.constEnd(); ++it)
        setParameterValue(parameters, it.key(), it->defaultValue);
}

Rect Filter::outputRectForInput(const Rect& input, const Rect&, double, const ParameterMap&) const {
    return input;
}

QSize Filter::outputSize(int, const ParameterMap&, const QSize& inputSize) const {
    return inputSize;
}

QString Filter::title(const ParameterMap& parameters) const {
    // Both texts go in through one arg call, so a %1 inside the setting name stays as it is.
    return QStringLiteral("%1 - %2").arg(ProductNames::productNameTranslated(),
                                         parameterText(parameters, keys::SettingName));
}

QString Filter::effectShortName(int) const {
    return shortName();
}

namespace {
void setLanguageEntry(ParameterMap& parameters, std::int32_t key, const QString& language,
                      const QString& text) {
    // toMap gives a copy, so the changed map has to be put back. A key without a value starts from
    // an empty map, and texts in other languages stay.
    QVariantMap entries = parameters.value(key).toMap();
    entries.insert(language, text);
    parameters.insert(key, entries);
}

// Decimal int, else a double truncated toward zero when it fits.
bool parseIntParameter(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok, 10);
    if (ok)
        return true;
    // Here "3.9" gives 3, "-3.9" gives -3 and "1e3" gives 1000; infinity and not-a-number are
    // refused.
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    const double t = std::trunc(d);
    // Tested before the cast, which is undefined for a value outside int: 3000000000 is refused
    // here.
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(t);
    return true;
}
} // namespace

// Walks the XML and writes each known param into the map. An unknown key is logged and skipped,
// while a key that is no number, a missing text or an unreadable number ends the call with false.
// Values set before that stay in the map, so a caller needing all or nothing must pass a copy.
bool Filter::readSettingElement(const QString& setting, const QString&, ParameterMap& parameters,
                                QString& log) const {
    QXmlStreamReader reader(setting);
    while (!reader.atEnd()) {
        if (reader.hasError())
            break;
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();

        if (name == QLatin1String("setting")) {
            // Version 0 documents carry the name and category on this element.
            if (attributes.value(QLatin1String("vtxml_version")).toDouble() == 0.0) {
                // A missing version attribute reads as empty text, which converts to 0, so such
                // documents come here too.
                const QString language = filterEnvironment().uiLanguage();
                setLanguageEntry(parameters, keys::LanguageNames, language,
                                 attributes.value(QLatin1String("name")).toString());
                setLanguageEntry(parameters, keys::LanguageCategories, language,
                                 attributes.value(QLatin1String("category")).toString());
            }
            continue;
        }
        if (name == QLatin1String("lang")) {
            const QString locale = attributes.value(QLatin1String("locale")).toString();
            const QString settingName = attributes.value(QLatin1String("name")).toString();
            // An entry without a locale or a name is passed over as a whole, its category and
            // description included.
            if (!locale.isEmpty() && !settingName.isEmpty()) {
                setLanguageEntry(parameters, keys::LanguageNames, locale, settingName);
                setLanguageEntry(parameters, keys::LanguageCategories, locale,
                                 attributes.value(QLatin1String("category")).toString());
                setLanguageEntry(parameters, keys::LanguageDescriptions, locale,
                                 attributes.value(QLatin1String("desc")).toString());
            }
            continue;
        }
        if (name != QLatin1String("param"))
            continue;

        const QString keyText = attributes.value(QLatin1String("keyid")).toString();
        bool ok = false;
        const uint keyNumber = keyText.toUInt(&ok, 10);
        if (!ok) {
            log += QStringLiteral("keyid \"%1\" was not a number\n").arg(keyText);
            return false;
        }
        // Keys are written unsigned but held signed: 4294967295 becomes -1, while the text "-1" is
        // refused above.
        const std::int32_t key = static_cast<std::int32_t>(keyNumber);
        auto it = parameters.find(key);
        if (it == parameters.end()) {
            log += QStringLiteral("keyid %1 does not exist in the new settings\n").arg(key);
            continue;
        }
        // Moves on to the text, which must follow the start tag directly; an empty element fails
        // here, even for a string parameter.
        if (reader.readNext() != QXmlStreamReader::Characters) {
            log += QStringLiteral("There were no characters for keyid \"%1\" \n").arg(keyText);
            return false;
        }
        const QString text = reader.text().toString();
        switch (it->type()) {
        case QVariant::Int: {
            int value = 0;
            if (!parseIntParameter(text, value)) {
                log += QStringLiteral("could not convert \"%1\" to int for key %2\n").arg(text).arg(key);
                return false;
            }
            *it = value;
            break;
        }
        case QVariant::Double: {
            const double value = text.toDouble(&ok);
            if (!ok) {
                log += QStringLiteral("could not convert \"%1\" to double for key %2\n").arg(text).arg(key);
                return false;
            }
            *it = value;
            break;
        }
        case QVariant::String:
            *it = text;
            break;
        // Only empty text, "0" and "false" in either case count as false, so "no" reads as true.
        case QVariant::Bool:
            *it = !(text.isEmpty() || text == QLatin1String("0") ||
                    text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
            break;
        // Values of other types keep what the map had, without a line in the log.
        default:
            break;
        }
    }
    // Broken XML also ends the loop, and this test tells it from a normal end.
    if (reader.hasError()) {
        log += QStringLiteral("Error found while trying to read setting\n");
        return false;
    }
    return true;
}

void Filter::fixUpParameters(ParameterMap&, const QString&) const {}

QStringList Filter::shortNames() const {
    return QStringList{shortName()};
}

QString Filter::effectDisplayName(int) const {
    return QString();
}

void Filter::pruneParameters(ParameterMap& parameters) const {
    // Without a filter mode there is no effect to prune for, so the map stays whole.
    if (!parameters.contains(keys::FilterMode))
        return;
    const int effect = effectCodeOf(parameters);
    ParameterMap pruned = newParameterMap();
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        const std::int32_t key = it.key();
        // The setting's own fields are kept for every effect; the mode itself survives only if
        // isSavedParameter accepts it.
        const bool settingField = key == keys::SettingCategory || key == keys::SettingModified ||
                                  key == keys::SettingName || key == keys::UserSetting ||
                                  key == keys::SettingDescription;
        if (settingField || isSavedParameter(key, effect))
            pruned.insert(key, it.value());
    }
    // Replaced only after the loop, which walks the old map until its end.
    parameters = pruned;
}

} // namespace lustrane
