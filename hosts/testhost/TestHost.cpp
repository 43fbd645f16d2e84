// testhost: loads lustrane7-plugin.so and plays the filter selectors on a TIFF
// file as an image editor would, then writes the layer.
//
//   testhost --plugin SO --in IN.tif --out OUT.tif [--setting NAME] [options]
//   testhost --plugin SO --resources
//   testhost --help
//
// Options: --dialog (the dialog is shown, on the setting when one is given),
// --selection L,T,R,B (a selection of full value inside), --ellipse L,T,R,B
// (the ellipse inside that rectangle), --mask GREY.tif (a selection with its
// partial values, as an editor's), --locked (protected transparency),
// --no-callback (no colour services), --fail-advance N:CODE (the Nth
// advanceState answers CODE), --abort-after N (abortProc true from its Nth
// call), --descriptor-out F / --descriptor-in F, --params-out F / --params-in F,
// --playing-action, --string-id TEXT.

#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageFileInfo.h"
#include "app/codecs/ImageIO.h"
#include "hosts/common/HostPixels.h"
#include "hosts/common/HostSession.h"
#include "hosts/common/SettingDescriptor.h"
#include "hosts/testhost/ResourceReader.h"
#include "platform/RuntimeFolder.h"
#include "plugin/FilterGlobals.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace lustrane::hosts;
using namespace testhost;
using lustrane::VTImageBuffer;

#if defined(__SANITIZE_ADDRESS__)
// The leak report would count what Qt's platform plug-in keeps until exit as
// our failure (QtLeaks.supp).
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return LUSTRANE_TESTHOST_LEAK_SUPPRESSIONS;
}
#endif

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int printResources(const std::string& plugin) {
    const auto resources = splitResources(readElfSection(plugin, ".lustrane_resources"));
    if (!resources.count("PIPL") || !resources.count("AETE")) {
        std::printf("no resources\n");
        return 1;
    }
    const PiplSummary pipl = readPipl(resources.at("PIPL"));
    std::printf("entry %s\nname %s\nproperties %d\n", pipl.entryName.c_str(), pipl.name.c_str(),
                pipl.propertyCount);
    for (const AeteParameter& p : readAeteParameters(resources.at("AETE")))
        std::printf("parameter %s %s %s\n", p.key.c_str(), p.type.c_str(), p.name.c_str());
    std::fflush(stdout);
    return 0;
}

void printUsage(std::FILE* to) {
    std::fputs("Usage: testhost --plugin SO --in IN.tif --out OUT.tif [--setting NAME] [OPTION]...\n"
               "       testhost --plugin SO --resources\n"
               "       testhost --help\n"
               "Loads the filter plug-in SO and plays an image editor's filter calls on IN.tif (the\n"
               "layer), then writes the layer to OUT.tif. --resources prints the plug-in's name, entry\n"
               "point and scripting parameters.\n"
               "  --setting NAME       the setting to render, as lustrane7 -s: takes it\n"
               "  --dialog             show the filter's dialog (on the setting when one is given)\n"
               "  --selection L,T,R,B  a fully selected rectangle: left, top, right, bottom in pixels\n"
               "                       (right and bottom exclusive)\n"
               "  --ellipse L,T,R,B    the ellipse inside that rectangle, fully selected\n"
               "  --mask GREY.tif      a selection with partial values, as an editor's\n"
               "  --locked             the layer's transparency is protected\n"
               "  --no-callback        the host offers no colour services\n"
               "  --fail-advance N:CODE, --abort-after N, --descriptor-in F, --descriptor-out F,\n"
               "  --params-in F, --params-out F, --playing-action, --string-id TEXT\n"
               "                       the editor's faults and records, for tests\n"
               "Without a selection or mask the layer's transparency is the shape.\n"
               "Standard output gets a line per call and the plug-in's result (\"result 0\": done).\n"
               "Exit status: 0 once the run has ended and the layer is written; 2 for a refused command\n"
               "line, an input that cannot be read or an output that cannot be written.\n",
               to);
}

struct Options {
    std::string pluginPath, inPath, outPath, setting, descriptorIn, descriptorOut, paramsIn, paramsOut,
        maskPath;
    bool dialog = false, resources = false, ellipse = false, help = false;
    lustrane::Rect selectionRect;
    HostFaults faults;
};

// Reads the command line, the host's own faults to play included; false after an unknown option.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--plugin")
            o.pluginPath = next();
        else if (a == "--in")
            o.inPath = next();
        else if (a == "--out")
            o.outPath = next();
        else if (a == "--setting")
            o.setting = next();
        else if (a == "--dialog")
            o.dialog = true;
        else if (a == "--locked")
            o.faults.lockedTransparency = true;
        else if (a == "--no-callback")
            o.faults.noColourServices = true;
        else if (a == "--resources")
            o.resources = true;
        else if (a == "--playing-action")
            hostSettings().playingAction = true;
        else if (a == "--string-id")
            hostSettings().knownStringIDs.insert(next());
        else if (a == "--descriptor-in")
            o.descriptorIn = next();
        else if (a == "--descriptor-out")
            o.descriptorOut = next();
        else if (a == "--params-in")
            o.paramsIn = next();
        else if (a == "--params-out")
            o.paramsOut = next();
        else if (a == "--mask")
            o.maskPath = next();
        else if (a == "--abort-after")
            o.faults.abortAfter = std::stoi(next());
        else if (a == "--fail-advance") {
            const std::string v = next();
            o.faults.failAdvanceAt = std::stoi(v.substr(0, v.find(':')));
            o.faults.failAdvanceCode = std::stoi(v.substr(v.find(':') + 1));
        } else if (a == "--selection" || a == "--ellipse") {
            o.ellipse = a == "--ellipse";
            int l, t, r, b;
            if (std::sscanf(next().c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4)
                o.selectionRect = lustrane::Rect(l, t, r, b);
        } else {
            std::fprintf(stderr, "testhost: unknown option %s (testhost --help lists them)\n", a.c_str());
            return false;
        }
    }
    return true;
}

// The selection an editor would pass: the rectangle, or the ellipse inside it, fully selected.
void fillSelection(HostLayer& layer, const lustrane::Rect& selectionRect, bool ellipse) {
    const std::size_t es = std::size_t(layer.elementSize);
    layer.selection.assign(std::size_t(layer.width) * std::size_t(layer.height) * es, 0);
    const std::uint16_t full16 = 32768;
    const double cx = (selectionRect.left + selectionRect.right) / 2.0;
    const double cy = (selectionRect.top + selectionRect.bottom) / 2.0;
    const double rx = selectionRect.width() / 2.0, ry = selectionRect.height() / 2.0;
    for (int y = std::max(selectionRect.top, 0); y < std::min(selectionRect.bottom, layer.height); ++y)
        for (int x = std::max(selectionRect.left, 0); x < std::min(selectionRect.right, layer.width); ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (ellipse && dx * dx + dy * dy > 1.0)
                continue;
            std::uint8_t* p =
                layer.selection.data() + (std::size_t(y) * std::size_t(layer.width) + std::size_t(x)) * es;
            if (es == 1)
                *p = 255;
            else
                std::memcpy(p, &full16, 2);
        }
}

// A grey picture of the layer's size as the selection, its values as they are.
bool readMask(HostLayer& layer, const std::string& path) {
    lustrane::ImageIO io;
    try {
        io.readImage(QString::fromStdString(path));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "testhost: cannot read %s: %s\n", path.c_str(), e.what());
        return false;
    }
    const auto mask = io.currentImageBuffer();
    if (mask->bounds.width() != layer.width || mask->bounds.height() != layer.height ||
        mask->elementSize != layer.elementSize) {
        std::fprintf(stderr, "testhost: the mask %s is not of the layer's size and depth\n", path.c_str());
        return false;
    }
    const std::size_t es = std::size_t(layer.elementSize);
    layer.selection.assign(std::size_t(layer.width) * std::size_t(layer.height) * es, 0);
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            std::memcpy(layer.selection.data() +
                            (std::size_t(y) * std::size_t(layer.width) + std::size_t(x)) * es,
                        mask->pixelAddress(mask->bounds.left + x, mask->bounds.top + y), es);
    return true;
}

HostLayer layerFrom(const VTImageBuffer& image, const lustrane::PixelFormat& format) {
    HostLayer layer;
    layer.width = image.bounds.width();
    layer.height = image.bounds.height();
    layer.alpha = format.hasAlpha;
    layer.colourPlanes = image.channels - (format.hasAlpha ? 1 : 0);
    layer.elementSize = image.elementSize;
    layer.allocate();
    for (int y = 0; y < layer.height; ++y)
        std::memcpy(layer.at(0, y), image.pixelAddress(image.bounds.left, image.bounds.top + y),
                    layer.rowBytes());
    return layer;
}

void copyLayerInto(const HostLayer& layer, VTImageBuffer& image) {
    for (int y = 0; y < layer.height; ++y)
        std::memcpy(image.pixelAddress(image.bounds.left, image.bounds.top + y), layer.at(0, y),
                    layer.rowBytes());
}

bool isTiffName(const std::string& path) {
    const QString p = QString::fromStdString(path).toLower();
    return p.endsWith(QLatin1String(".tif")) || p.endsWith(QLatin1String(".tiff"));
}

// A TIFF's samples as the file holds them: grey or RGB, alpha last, on the file's own scale.
class StoredSamples : public lustrane::DecodeSink {
public:
    explicit StoredSamples(HostPixels& pixels) : m_pixels(pixels) {}
    void begin(const lustrane::ImageFileInfo& info) override {
        m_pixels.width = info.width;
        m_pixels.height = info.height;
        m_pixels.colourPlanes = info.storedFormat.colourChannels;
        m_pixels.alpha = info.storedFormat.hasAlpha;
        m_pixels.elementSize = info.bitsPerSample / 8;
        m_pixels.allocate();
    }
    std::uint8_t* row(std::int32_t y) override {
        return m_pixels.samples.data() + std::size_t(y) * m_pixels.rowBytes();
    }
    void commit(std::int32_t) override {}

private:
    HostPixels& m_pixels;
};

class SamplesSource : public lustrane::EncodeSource {
public:
    explicit SamplesSource(const HostPixels& pixels) : m_pixels(pixels) {}
    const std::uint8_t* row(std::int32_t y) override {
        return m_pixels.samples.data() + std::size_t(y) * m_pixels.rowBytes();
    }

private:
    const HostPixels& m_pixels;
};

// The file's own samples, for a grey or RGB TIFF read as layer (which the
// application's reader made of them); false for any other file.
bool readStoredSamples(const std::string& path, const HostLayer& layer, HostPixels& pixels) {
    if (!isTiffName(path))
        return false;
    try {
        const lustrane::ImageFileInfo info = lustrane::ImageIO::readInfo(QString::fromStdString(path));
        const int mode = info.storedFormat.mode;
        if (mode != lustrane::PixelFormat::kModeGray && mode != lustrane::PixelFormat::kModeRGB)
            return false;
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        StoredSamples sink(pixels);
        lustrane::TiffCodec::readFile(file.handle(), std::size_t(file.size()), file.fileName(), sink);
    } catch (const std::exception&) {
        return false;
    }
    // Only samples that give the very layer the plug-in sees.
    return pixels.colourPlanes * pixels.height > 0 && pluginLayerFrom(pixels).pixels == layer.pixels;
}

// The samples as a TIFF of the input's kind, through a temporary file beside it.
bool writeStoredSamples(const std::string& path, const HostPixels& pixels, lustrane::ImageFileInfo info) {
    info.fileType = lustrane::ImageFileInfo::FileType::Tiff;
    info.width = pixels.width;
    info.height = pixels.height;
    info.bitsPerSample = pixels.elementSize * 8;
    const std::string part = path + ".part";
    try {
        SamplesSource source(pixels);
        lustrane::TiffCodec::write(QString::fromStdString(part), info, source);
    } catch (const std::exception& e) {
        std::remove(part.c_str());
        std::fprintf(stderr, "testhost: cannot write %s: %s\n", path.c_str(), e.what());
        return false;
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        std::fprintf(stderr, "testhost: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The plug-in's own lookup of the application, said aloud when it finds none.
void checkFilterApplication(const std::string& pluginPath) {
    if (filterApplicationOf(pluginPath).empty())
        std::fprintf(
            stderr,
            "testhost: lustrane7 not found: set LUSTRANE_SERVER_PATH or put \"Vantroke Lustrane 7.lnk\" "
            "or lustrane7.conf beside the plug-in\n");
}

// The recorded setting, parameters and window choice of the command line.
bool prepareSession(HostSession& session, const Options& o) {
    DescriptorEntries entries;
    if (!o.descriptorIn.empty())
        entries = deserialiseDescriptor(readFile(o.descriptorIn));
    else if (!o.setting.empty() && !descriptorFromSetting(o.setting, entries)) {
        std::fprintf(stderr, "testhost: no setting named %s\n", nameForMessage(o.setting).c_str());
        return false;
    }
    // With the dialog, a setting is played as an editor replays a recorded step
    // whose dialog is shown: the window opens on it.
    if (!o.dialog || !entries.empty())
        session.setDescriptor(entries, o.dialog);
    if (!o.paramsIn.empty())
        session.setParametersHandle(readFile(o.paramsIn));
    session.onSelector = [&session](const char* name, int result) {
        if (std::strcmp(name, "prepare") == 0)
            std::printf("prepare %d maxSpace %d\n", result, session.record().maxSpace);
        else
            std::printf("%s %d\n", name, result);
    };
    session.onMessage = [](const char* text, const char* caption) {
        std::printf("message %s: %s\n", caption, text);
    };
    return true;
}

int writeResults(const Options& o, const HostSession& session, const HostLayer& layer, int final,
                 const lustrane::PixelFormat& format, VTImageBuffer& output, HostPixels* stored) {
    std::printf("watch %ld\nsuites %d\nprogress %d\naborts %d\nresult %d\n",
                long(hostSettings().watchSuspension), hostSettings().acquired, session.lastProgress(),
                session.abortCalls(), final);
    const DescriptorEntries recorded = session.recordedDescriptor();
    if (!o.descriptorOut.empty() && !recorded.empty())
        writeBytes(o.descriptorOut, serialiseDescriptor(recorded));
    if (!o.paramsOut.empty())
        writeBytes(o.paramsOut, session.parametersHandle());
    if (!o.outPath.empty()) {
        copyLayerInto(layer, output);
        lustrane::ImageFileInfo info = lustrane::ImageIO::readInfo(QString::fromStdString(o.inPath));
        // A file's own samples are kept wherever the plug-in left them as they were.
        if (stored && isTiffName(o.outPath)) {
            takeBack(layer, *stored);
            return writeStoredSamples(o.outPath, *stored, info) ? 0 : 2;
        }
        try {
            lustrane::ImageIO::writeFile(QString::fromStdString(o.outPath), output, format, info, 1.0f);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "testhost: cannot write %s: %s\n", o.outPath.c_str(), e.what());
            return 2;
        }
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Each call's line goes out as it returns, so a watcher can act in the middle of a run.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Qt reads options such as -plugin itself: it gets the program name alone, and draws
    // off screen unless told otherwise. That choice is ours only: through the environment
    // the application the plug-in starts would inherit it and find no display for its window.
    char offscreenOption[] = "-platform";
    char offscreen[] = "offscreen";
    char* qtArgv[] = {argv[0], offscreenOption, offscreen, nullptr};
    int qtArgc = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? 3 : 1;
    // Without XDG_RUNTIME_DIR Qt would warn on every start.
    lustrane::platform::providePrivateRuntimeFolder();
    QApplication app(qtArgc, qtArgv);
    Options o;
    if (!parseOptions(argc, argv, o))
        return 2;
    if (o.help) {
        printUsage(stdout);
        return 0;
    }
    if (o.resources)
        return printResources(o.pluginPath);
    findPresetsAsTheApplication(o.pluginPath);
    checkFilterApplication(o.pluginPath);

    lustrane::ImageIO io;
    try {
        io.readImage(QString::fromStdString(o.inPath));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "testhost: cannot read %s: %s\n", o.inPath.c_str(), e.what());
        return 2;
    }
    const lustrane::PixelFormat format = io.currentFormat();
    VTImageBuffer output(*io.currentImageBuffer());
    HostLayer layer = layerFrom(output, format);
    if (!o.maskPath.empty() && !readMask(layer, o.maskPath))
        return 2;
    HostPixels stored;
    const bool haveStored = readStoredSamples(o.inPath, layer, stored);
    if (o.maskPath.empty() && !o.selectionRect.isEmpty())
        fillSelection(layer, o.selectionRect, o.ellipse);
    if (selectionMissesLayer(layer)) {
        std::printf("message Error: %s\nresult 1\n", kSelectionMissesLayer);
        return 0;
    }

    HostSession session(layer, o.faults);
    session.setHostName("testhost");
    session.showAsGrey(io.currentInfo().storedFormat.mode == lustrane::PixelFormat::kModeGray);
    if (!prepareSession(session, o))
        return 2;
    // On a display, an editor's window of our own for the waiting dialog to sit over.
    QWidget window;
    if (o.dialog && QGuiApplication::platformName() == QLatin1String("xcb")) {
        window.setWindowTitle(QStringLiteral("testhost"));
        window.resize(640, 480);
        window.show();
        QApplication::processEvents();
        session.setHostWindow(std::intptr_t(window.winId()));
    }
    PluginLibrary library(o.pluginPath);
    if (!library.entry) {
        std::fprintf(stderr, "testhost: %s\n", library.error.c_str());
        return 2;
    }
    const int final = session.run(library.entry);
    return writeResults(o, session, layer, final, format, output, haveStored ? &stored : nullptr);
}
