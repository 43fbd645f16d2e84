/*
 * Presents a set of effect filters as one filter. The constructor makes one filter per registered
 * effect, stored by effect code; most methods then find the effect from a code, a short name or
 * the filter mode in the parameters and forward to it, with a neutral answer when there is none.
 * The two render pipelines work the same way: buildStages lets the chosen effect build its stages,
 * installs them as its own and remembers the code for the calls that follow, until setFinalRender
 * forgets it. Setting name, category and flags are kept per effect, in the effect's own map.
 */
#include "filter/LustraneFilter.h"

#include "filter/EffectFilterFactory.h"
#include "filter/FilterEnvironment.h"
#include "filter/IFilterHost.h"
#include "filter/ParameterRegistry.h"
#include "filter/ProductNames.h"
#include "image/RenderException.h"

#include <QCoreApplication>
#include <QSettings>

#include <stdexcept>

namespace lustrane {

namespace {
// Preference keys read here.
const QString kFilterDialogGroup = QStringLiteral("FilterDialog");
const QString kOutputOnNewLayer = QStringLiteral("Output On New Layer");

const char* const kShapePage = "/docs/lustrane7/shape-effects";
const char* const kScalingPage = "/docs/lustrane7/scaling-mode";

// The context "QObject" must match the one in the QT_TRANSLATE_NOOP marks below, or the extracted
// texts would not be found.
QString tr(const char* text) {
    return QCoreApplication::translate("QObject", text);
}
} // namespace

// ---- LustraneRenderPipeline

template <class T>
LustraneRenderPipeline<T>::LustraneRenderPipeline(LustraneFilter* umbrella)
    : RenderPipeline<T>(umbrella), m_umbrella(umbrella) {}

// Null once the code is back at the umbrella's, after setFinalRender or a build for an unknown
// effect. The raw pointer may outlive the local shared_ptr because m_effects keeps the effect
// alive.
template <class T> RenderPipeline<T>* LustraneRenderPipeline<T>::rememberedPipeline() const {
    if (m_code == codes::Umbrella)
        return nullptr;
    std::shared_ptr<Filter> effect = m_umbrella->effectFilter(m_code);
    return effect ? renderPipelineFor<T>(*effect) : nullptr;
}

template <class T> void LustraneRenderPipeline<T>::buildStages(const ParameterMap& parameters) {
    const int code = effectCodeOf(parameters);
    std::shared_ptr<Filter> effect = m_umbrella->effectFilter(code);
    if (!effect) {
        // The old stage list goes before the exception is thrown, so stages of an earlier effect
        // are not left behind under a setting that has none.
        this->clearStages();
        m_code = codes::Umbrella;
        throw RenderException();
    }
    RenderPipeline<T>* pipeline = renderPipelineFor<T>(*effect);
    pipeline->buildStages(parameters);
    this->setStages(pipeline->stages());
    // Stored last: if the effect's own buildStages throws, this pipeline keeps its earlier stage
    // list and the code that belongs to it.
    m_code = code;
}

template <class T> void LustraneRenderPipeline<T>::setFinalRender(int flag) {
    if (RenderPipeline<T>* pipeline = rememberedPipeline())
        pipeline->setFinalRender(flag);
    // Forgetting the code ends the render. Until the next successful buildStages, tileRects
    // returns an empty list and another setFinalRender reaches no effect.
    m_code = codes::Umbrella;
}

template <class T>
RectList LustraneRenderPipeline<T>::tileRects(const Rect& area, const ParameterMap& parameters) {
    // The remembered code picks the effect, not the mode in the parameters, so the tiles fit the
    // stages that were built.
    if (RenderPipeline<T>* pipeline = rememberedPipeline())
        return pipeline->tileRects(area, parameters);
    return RectList();
}

// The member functions are defined in this source file, so both sample widths have to be
// instantiated here for other files to link against them.
template class LustraneRenderPipeline<uchar>;
template class LustraneRenderPipeline<ushort>;

// ---- LustraneFilter

LustraneFilter::LustraneFilter() : m_pipeline8(this), m_pipeline16(this) {
    for (const EffectIdentity& identity : registeredEffects()) {
        EffectFilterCreator create = effectFilterCreator(identity.code);
        // One effect without a creator stops the whole construction, so no filter with a gap in
        // its effects comes into being. createGeneralFilter catches the exception and returns
        // null.
        if (!create)
            throw std::runtime_error("no effect filter registered for " + std::string(identity.displayName));
        m_effects.insert(identity.code, create());
    }
}

LustraneFilter::~LustraneFilter() {
    // Effects first, then the 16-bit and the 8-bit stage lists.
    m_effects.clear();
    m_pipeline16.clearStages();
    m_pipeline8.clearStages();
}

std::shared_ptr<Filter> LustraneFilter::effectFilter(int code) const {
    // value() gives an empty pointer for an unknown code and adds no entry; the null tests in the
    // other methods rely on this.
    return m_effects.value(code);
}

int LustraneFilter::effectCodeForShortName(const QString& shortName) const {
    // The comparison is case-sensitive. A name without a match gives the umbrella code, which
    // callers pass to effectFilter and then test for null.
    for (auto it = m_effects.constBegin(); it != m_effects.constEnd(); ++it)
        if ((*it)->shortName() == shortName)
            return it.key();
    return codes::Umbrella;
}

// An unknown code has no effect map: it reads as the umbrella's own map and
// the setters change nothing.
ParameterMap& LustraneFilter::parameters(int code) {
    std::shared_ptr<Filter> effect = effectFilter(code);
    return effect ? effect->ownParameters() : ownParameters();
}

void LustraneFilter::setCategory(const QString& category, int code) {
    // Changes only the effect's own map. The current map of GeneralFilter is a separate copy,
    // which loadNamedSetting updates alongside; the same holds for the three setters below.
    if (std::shared_ptr<Filter> effect = effectFilter(code))
        setParameterValue(effect->ownParameters(), keys::SettingCategory, category);
}

void LustraneFilter::setSettingName(const QString& name, int code) {
    if (std::shared_ptr<Filter> effect = effectFilter(code))
        setParameterValue(effect->ownParameters(), keys::SettingName, name);
}

void LustraneFilter::setModified(bool modified, int code) {
    if (std::shared_ptr<Filter> effect = effectFilter(code))
        setParameterValue(effect->ownParameters(), keys::SettingModified, modified);
}

void LustraneFilter::setUserSetting(bool userSetting, int code) {
    if (std::shared_ptr<Filter> effect = effectFilter(code))
        setParameterValue(effect->ownParameters(), keys::UserSetting, userSetting);
}

QString LustraneFilter::category(int code) const {
    std::shared_ptr<Filter> effect = effectFilter(code);
    return effect ? parameterText(effect->ownParameters(), keys::SettingCategory) : QString();
}

QString LustraneFilter::settingName(int code) const {
    std::shared_ptr<Filter> effect = effectFilter(code);
    return effect ? parameterText(effect->ownParameters(), keys::SettingName) : QString();
}

bool LustraneFilter::isModified(int code) const {
    std::shared_ptr<Filter> effect = effectFilter(code);
    return effect && parameterBool(effect->ownParameters(), keys::SettingModified);
}

bool LustraneFilter::isUserSetting(int code) const {
    std::shared_ptr<Filter> effect = effectFilter(code);
    return effect && parameterBool(effect->ownParameters(), keys::UserSetting);
}

int LustraneFilter::outputLayerMode(int code, const ParameterMap& parameters) const {
    QSettings settings;
    settings.beginGroup(kFilterDialogGroup);
    const int preference = settings.value(kOutputOnNewLayer, 1).toInt();
    // The effect is asked only when the preference is 2 and the code names an effect. A missing
    // preference reads as 1 and text that is no number as 0, so both end in the fixed 4.
    if (preference == 2 && code != 0 && code != codes::Umbrella) {
        if (std::shared_ptr<Filter> effect = effectFilter(code))
            return effect->outputLayerMode(code, parameters);
    }
    return 4;
}

void LustraneFilter::setDefaultParameters(ParameterMap& parameters) const {
    // Keys left from an earlier setting must not survive a reset.
    parameters.clear();
    Filter::setDefaultParameters(parameters);
}

Rect LustraneFilter::outputRectForInput(const Rect& input, const Rect& second, double scale,
                                        const ParameterMap& parameters) const {
    std::shared_ptr<Filter> effect = effectFilter(effectCodeOf(parameters));
    // Without an effect the output covers the same area as the input.
    if (!effect)
        return input;
    return effect->outputRectForInput(input, second, scale, parameters);
}

QByteArray LustraneFilter::pluginIdentifier() const {
    return QByteArrayLiteral("Vantroke Lustrane 7");
}

QString LustraneFilter::title(const ParameterMap& parameters) const {
    // Only the effect code is taken from the parameters. Category, name and modified flag come
    // from the effect's own map, so a change made only in the parameter map does not show in the
    // title.
    const int code = effectCodeOf(parameters);
    const QString categoryText = category(code);
    // With category "Wood" and name "Oak" the text after the effect name is " - Wood, Oak". An
    // empty category drops the comma but not the space before the name, giving " -  Oak" with two
    // spaces.
    const QString separator = categoryText.isEmpty() ? QString() : QStringLiteral(",");
    // Successive single substitutions, as the title has always been built.
    QString text = QStringLiteral("%1 - %2%3 %4")
                       .arg(effectDisplayName(code))
                       .arg(categoryText)
                       .arg(separator)
                       .arg(settingName(code));
    if (isModified(code))
        text += tr(QT_TRANSLATE_NOOP("QObject", " (modified)"));
    return text;
}

void LustraneFilter::defineParameters() {
    // The owner code is part of a registration, so these four keys are declared again for each
    // effect, next to the parameters that the effect declares itself.
    for (auto it = m_effects.constBegin(); it != m_effects.constEnd(); ++it) {
        const std::int32_t code = it.key();
        registerParameter(keys::FilterMode, QVariant::Int, codes::BrickWall, QStringLiteral("Filter Mode"),
                          code, true);
        registerParameter(keys::ScalingMode, QVariant::Int, codes::AdaptiveScaling,
                          QStringLiteral("Scaling Mode"), code, true);
        registerParameter(keys::SettingModified, QVariant::Bool, false,
                          QStringLiteral("Setting has been modified"), code, true);
        registerParameter(keys::UserSetting, QVariant::Bool, false, QStringLiteral("Is a User Setting"), code,
                          true);
        (*it)->defineParameters();
    }
    registerParameter(keys::ReflectionMap, QVariant::String, QString(), QString(), codes::ReflectionMapOwner,
                      true);
    defineCommonParameters();

    // Both defaults are registered in defineCommonParameters, so they can be read only after that
    // call.
    const QString defaultCategory = parameterDefault(keys::SettingCategory).toString();
    const QString defaultName = parameterDefault(keys::SettingName).toString();
    // Gives each effect the same starting state, so that title() and the queries have values
    // before a first setting is loaded.
    for (auto it = m_effects.constBegin(); it != m_effects.constEnd(); ++it) {
        setSettingName(defaultName, it.key());
        setCategory(defaultCategory, it.key());
        setModified(false, it.key());
        setUserSetting(false, it.key());
    }
}

void LustraneFilter::defineCommonParameters() {
    const std::int32_t common = codes::CommonOwner;
    // Code 0 keeps outputLayerMode from asking an effect, whatever the preference says; it answers
    // 4 here.
    if (outputLayerMode(0, ParameterMap()) != 0)
        registerParameter(keys::CreateNewLayer, QVariant::Int, 1, QStringLiteral("Create New Layer"), common,
                          false);
    registerParameter(keys::SuppressFinalRender, QVariant::Bool, false,
                      QStringLiteral("Suppress final rendering"), common, false);
    // defineParameters reads this default back and copies it into each effect as its first setting
    // name.
    registerParameter(keys::SettingName, QVariant::String, ProductNames::factoryDefaultName(),
                      QStringLiteral("Setting Name"), common, false);
    registerParameter(keys::SettingCategory, QVariant::String, QString(), QStringLiteral("Setting Category"),
                      common, false);
    registerParameter(keys::SettingDescription, QVariant::String, QString(),
                      QStringLiteral("Setting Description"), common, false);
    registerParameter(keys::UserSetting, QVariant::Bool, false, QStringLiteral("Is a User Setting"), common,
                      true);
    registerParameter(keys::SettingModified, QVariant::Bool, false,
                      QStringLiteral("Setting has been modified"), common, true);
    registerParameter(keys::LanguageNames, QVariant::Map, QVariantMap(),
                      QStringLiteral("Multi-language Setting Name"), common, false);
    // Maps an interface language such as "en-us" to the category text in that language;
    // fixUpParameters adds to it.
    registerParameter(keys::LanguageCategories, QVariant::Map, QVariantMap(),
                      QStringLiteral("Multi-language Category Name"), common, false);
    registerParameter(keys::LanguageDescriptions, QVariant::Map, QVariantMap(),
                      QStringLiteral("Multi-language Description"), common, false);
    registerParameter(keys::RandomSeed, QVariant::Int, 1, QStringLiteral("Random Seed"), common, true);
}

QString LustraneFilter::shortName() const {
    // GeneralFilter::presetPath uses this as a folder name, so with another value presets already
    // on disk would no longer be found.
    return ProductNames::productName();
}

QString LustraneFilter::effectShortName(int code) const {
    std::shared_ptr<Filter> effect = effectFilter(code);
    return effect ? effect->shortName() : QString();
}

RenderPipeline<uchar>* LustraneFilter::renderPipeline8() {
    // Points to a member of this filter: the caller must not delete it or use it after the filter
    // is gone. The same goes for the 16-bit one.
    return &m_pipeline8;
}
RenderPipeline<ushort>* LustraneFilter::renderPipeline16() {
    return &m_pipeline16;
}

bool LustraneFilter::readSettingElement(const QString& setting, const QString& shortName,
                                        ParameterMap& parameters, QString& log) const {
    // The short name picks the effect here; a filter mode already in the parameters is not looked
    // at.
    std::shared_ptr<Filter> effect = effectFilter(effectCodeForShortName(shortName));
    if (!effect) {
        // Appended, so messages already in the log stay.
        log += QStringLiteral("no effect is named \"%1\"\n").arg(shortName);
        return false;
    }
    return effect->readSettingElement(setting, shortName, parameters, log);
}

void LustraneFilter::clampToRanges(ParameterMap& parameters) const {
    // A map without a filter mode reads as code 0; if no effect has the code, the values stay as
    // they are.
    if (const std::shared_ptr<Filter> effect = effectFilter(parameters.value(keys::FilterMode).toInt()))
        effect->clampToRanges(parameters);
}

void LustraneFilter::fixUpParameters(ParameterMap& parameters, const QString& shortName) const {
    const int code = effectCodeForShortName(shortName);
    std::shared_ptr<Filter> effect = effectFilter(code);
    if (!effect)
        return;
    // Set before the effect's own fix-up runs, so that it finds the mode in the map.
    setParameterValue(parameters, keys::FilterMode, code);
    effect->fixUpParameters(parameters, shortName);

    const QString language = filterEnvironment().uiLanguage();
    // toMap returns a copy, which is why the changed map is written back at the end.
    QVariantMap categories = parameters.value(keys::LanguageCategories).toMap();
    QString text = categories.value(language).toString();
    // With "en-us" as language and "Wood" as its category, the entry becomes "Wood - Upgraded"; a
    // missing or empty one becomes just "Upgraded". Entries for other languages are not touched. A
    // second run would add the suffix again, so a setting should pass through here once.
    if (!text.isEmpty())
        text += QStringLiteral(" - ");
    text += tr(QT_TRANSLATE_NOOP("QObject", "Upgraded"));
    categories.insert(language, text);
    setParameterValue(parameters, keys::LanguageCategories, categories);
}

QStringList LustraneFilter::legacySettingsFolders(const QString& shortName) const {
    const FilterEnvironment& environment = filterEnvironment();
    auto folderUnder = [&](const QString& root) {
        QString path = root + QStringLiteral("\\Vantroke\\Lustrane 6\\") + shortName + QLatin1Char('\\');
        // The replacement also covers backslashes in the root, so the whole path uses "/" and ends
        // with one.
        return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    };
    const QString roaming = environment.roamingAppDataPath();
    QStringList folders{folderUnder(roaming)};
    const QString user = environment.userFolder();
    // The roaming folder comes first. When the user folder is the same text, a second entry would
    // only name the same place twice.
    if (user != roaming)
        folders << folderUnder(user);
    return folders;
}

QStringList LustraneFilter::shortNames() const {
    QStringList names;
    for (const auto& effect : m_effects)
        names << effect->shortName();
    return names;
}

QString LustraneFilter::effectDisplayName(int code) const {
    // Translated on each call, so the name follows the translation in use at that moment.
    if (const EffectIdentity* identity = registeredEffect(code))
        return tr(identity->displayName);
    return QStringLiteral("Unknown");
}

EffectNoticeList LustraneFilter::effectNotices(int code, const IFilterHost& host,
                                               const ParameterMap& parameters) const {
    EffectNoticeList notices;
    std::shared_ptr<Filter> effect = effectFilter(code);
    if (!effect)
        return notices;
    const QString name = effectDisplayName(code);
    const QString site = filterEnvironment().documentationSite();

    // The checks run in a fixed order and one does not stop the next, so a single call can return
    // a CMYK, a shape and a scaling notice together. One arg() call fills both places of %1.
    if (!effect->supportsCMYK() && host.currentPixelFormat().mode == PixelFormat::kModeCMYK)
        notices.append({NotifyCritical,
                        tr(QT_TRANSLATE_NOOP("QObject", "%1 does not support the CMYK colorspace. Change the "
                                                        "colorspace to RGB or grayscale before running %1."))
                            .arg(name),
                        NotifyInfoNone, QString()});

    // A selection is enough by itself. A transparency mask counts unless it is fully opaque and
    // also covers exactly the image: in a 100 by 100 image an opaque 50 by 50 mask is a shape, an
    // opaque 100 by 100 one is not.
    const bool hasShape =
        host.currentImageHasSelection() ||
        (host.hasTransparencyMask() &&
         (!host.isMaskFullyOpaque() || host.currentMaskRect() != host.currentImageBounds()));
    if (!hasShape) {
        // At most one shape notice is given; a requirement takes precedence over the milder
        // advice.
        if (effect->requiresShape())
            notices.append(
                {NotifyCritical,
                 tr(QT_TRANSLATE_NOOP("QObject", "%1 requires a shape in a layer or a selection. The "
                                                 "shape or selection should not take up the entire "
                                                 "layer."))
                     .arg(name),
                 NotifyInfoShape, site + QLatin1String(kShapePage)});
        else if (effect->worksBetterWithShape())
            notices.append(
                {NotifyWarning,
                 tr(QT_TRANSLATE_NOOP("QObject", "%1 works much better if you start with a shape in a "
                                                 "layer or an interesting selection."))
                     .arg(name),
                 NotifyInfoShape, site + QLatin1String(kShapePage)});
    }

    auto scaling = parameters.constFind(keys::ScalingMode);
    if (scaling != parameters.constEnd()) {
        // A stored integer is used directly. Another type has to convert, so text such as "abc"
        // clears ok and gives no tip instead of counting as mode 0.
        bool ok = scaling->type() == QVariant::Int;
        const int mode = ok ? scaling->toInt() : scaling->toInt(&ok);
        if (ok && mode == codes::FixedScaling)
            notices.append(
                {NotifyTip,
                 tr(QT_TRANSLATE_NOOP("QObject", "In Fixed Scaling Mode, the size of this effect will "
                                                 "not change, even when it is applied to a different "
                                                 "image.")),
                 NotifyInfoScalingMode, site + QLatin1String(kScalingPage)});
    }
    return notices;
}

} // namespace lustrane
