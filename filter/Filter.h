#pragma once

#include "filter/ParameterMap.h"
#include "filter/RenderPipeline.h"
#include "image/geometry/Rect.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

namespace lustrane {

// The base of every filter: the umbrella filter and the 33 effect filters.
// A filter carries a parameter map, declares its parameters into the
// registry, answers how it behaves and hands out its render pipelines.
class Filter {
public:
    Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    virtual ~Filter();

    // The reserved queries answer constants in every filter; nothing depends
    // on them, the service object only forwards some of them.
    virtual int reservedQuery1() const { return 0; }
    virtual bool requiresShape() const { return false; }
    virtual int reservedQuery2() const { return 0; }
    virtual bool worksBetterWithShape() const { return false; }
    virtual int reservedQuery3() const { return 0; }
    virtual bool supportsCMYK() const { return true; }
    virtual int reservedQuery4() const { return 1; }
    virtual int reservedQuery5() const { return 1; }
    virtual int reservedQuery6() const { return 0; }
    virtual int reservedQuery7() const { return 0; }

    virtual ParameterMap& parameters(int code);
    virtual void setCategory(const QString& category, int code);
    virtual void setSettingName(const QString& name, int code);
    virtual void setModified(bool modified, int code);
    virtual void setUserSetting(bool userSetting, int code);
    virtual QString category(int code) const;
    virtual QString settingName(int code) const;
    virtual bool isModified(int code) const;
    virtual bool isUserSetting(int code) const;

    virtual int reservedQuery8() const { return 1; }
    virtual int previewZoomMode() const { return 3; }
    virtual int outputLayerMode(int code, const ParameterMap& parameters) const;
    virtual int reservedQuery9() const { return 0; }
    virtual std::pair<int, int> reservedQuery10() const { return {0, 0}; }

    // Stores every registered default, replacing values already there.
    virtual void setDefaultParameters(ParameterMap& parameters) const;
    virtual Rect outputRectForInput(const Rect& input, const Rect& second, double scale,
                                    const ParameterMap& parameters) const;
    virtual int reservedQuery11() const { return 0; }
    virtual QSize outputSize(int mode, const ParameterMap& parameters, const QSize& inputSize) const;
    virtual QByteArray pluginIdentifier() const = 0;
    // "<product> - <setting name>".
    virtual QString title(const ParameterMap& parameters) const;
    virtual void defineParameters() = 0;
    virtual QString shortName() const = 0;
    virtual QString effectShortName(int code) const;
    virtual RenderPipeline<uchar>* renderPipeline8() = 0;
    virtual RenderPipeline<ushort>* renderPipeline16() = 0;
    // Reads a preset of the previous product version; one log line per problem.
    virtual bool readSettingElement(const QString& setting, const QString& shortName,
                                    ParameterMap& parameters, QString& log) const;
    virtual void fixUpParameters(ParameterMap& parameters, const QString& shortName) const;
    virtual QStringList legacySettingsFolders(const QString& shortName) const = 0;
    virtual QStringList shortNames() const;
    virtual bool hasInPreviewTool() const { return false; }
    virtual int effectCount() const = 0;
    virtual QString effectDisplayName(int code) const;
    // Keeps what a preset stores for the effect under 'FiMO'.
    virtual void pruneParameters(ParameterMap& parameters) const;
    // Brings every number and size the effect's table gives a range into it, so that
    // whatever reads the map for a render sees only values the effect renders soundly.
    virtual void clampToRanges(ParameterMap& parameters) const { (void)parameters; }

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }

    // The map itself, whatever code a subclass dispatches on.
    ParameterMap& ownParameters() { return m_parameters; }
    const ParameterMap& ownParameters() const { return m_parameters; }

private:
    ParameterMap m_parameters;
    int m_kind = 0;
};

// The pipeline of a filter for a sample type.
inline RenderPipeline<uchar>* renderPipelineOf(Filter& filter, uchar*) {
    return filter.renderPipeline8();
}
inline RenderPipeline<ushort>* renderPipelineOf(Filter& filter, ushort*) {
    return filter.renderPipeline16();
}
template <class T> RenderPipeline<T>* renderPipelineFor(Filter& filter) {
    return renderPipelineOf(filter, static_cast<T*>(nullptr));
}

} // namespace lustrane
