// testhost: loads lustrane7-plugin.so and plays the filter selectors on a TIFF
// file as an image editor would, then writes the layer.
//
//   testhost --plugin SO --in IN.tif --out OUT.tif [--setting NAME] [options]
//   testhost --plugin SO --resources
//
// Options: --dialog (the dialog is shown, on the setting when one is given),
// --selection L,T,R,B (a selection of full value inside), --ellipse L,T,R,B
// (the ellipse inside that rectangle), --locked (protected transparency),
// --no-callback (no colour services), --fail-advance N:CODE (the Nth
// advanceState answers CODE), --abort-after N (abortProc true from its Nth
// call), --descriptor-out F / --descriptor-in F, --params-out F / --params-in F,
// --playing-action, --string-id TEXT.

#include "app/AppFilterEnvironment.h"
#include "app/AppPaths.h"
#include "app/codecs/ImageFileInfo.h"
#include "app/codecs/ImageIO.h"
#include "app/SettingLookup.h"
#include "effects/EffectFilters.h"
#include "filter/GeneralFilter.h"
#include "filter/SettingsFolders.h"
#include "link/ParameterBlock.h"
#include "plugin/PluginParameters.h"
#include "presets/PresetReader.h"
#include "tools/testhost/HostSuites.h"
#include "tools/testhost/ResourceReader.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace testhost;
using lustrane::VTImageBuffer;

namespace {

using EntryPoint = void (*)(std::int16_t, FilterRecord*, std::intptr_t*, std::int16_t*);

// Everything one run shares. The record points into big, descriptor and platform, so a Host must
// stay where it is once main has filled the record.
struct Host {
    FilterRecord record{};
    BigDocumentStruct big{};
    PIDescriptorParameters descriptor{};
    PlatformData platform{};
    std::shared_ptr<VTImageBuffer> image;  // the layer, every plane
    std::shared_ptr<VTImageBuffer> output; // what the filter wrote
    std::vector<std::uint8_t> selection;   // one plane, image size
    // The memory behind inData, outData and maskData. advanceState refills these, so a pointer
    // from an earlier call is no longer good after the next one.
    std::vector<std::uint8_t> inBuffer;
    std::vector<std::uint8_t> outBuffer;
    std::vector<std::uint8_t> maskBuffer;
    // The rectangle and planes outBuffer was last handed out for, still to be copied into output.
    // An empty rectangle, or pendingHi below pendingLo, means nothing is waiting.
    lustrane::Rect pendingOut;
    int pendingLo = 0;
    int pendingHi = -1;
    int advanceCalls = 0;
    // Calls are counted from 1, so -1 never matches and no call fails.
    int failAdvanceAt = -1;
    int failAdvanceCode = 0;
    int abortCalls = 0;
    int abortAfter = -1;
    int lastProgress = -1;
};
// The callbacks take no context argument, so they reach the run's state through this; main sets it
// before the plug-in is loaded.
Host* gHost = nullptr;

// VRect is stored top, left, bottom, right, while Rect takes left, top, right, bottom.
lustrane::Rect rectOf(const VRect& r) {
    return lustrane::Rect(r.left, r.top, r.right, r.bottom);
}

std::int32_t elementSize() {
    return gHost->image->elementSize;
}

// Hands back what was written, then delivers the rectangles and planes asked.
OSErr advanceState() {
    Host& h = *gHost;
    FilterRecord& r = h.record;
    ++h.advanceCalls;
    // A played failure returns before anything is touched: the pending rectangle stays pending and
    // the next successful call still copies it.
    if (h.advanceCalls == h.failAdvanceAt)
        return OSErr(h.failAdvanceCode);
    const std::int32_t es = elementSize();
    const std::int32_t planes = h.image->channels;
    // Copies the filter's last output back before outBuffer is reused. The buffer holds just the n
    // planes asked for, packed per pixel: planes 1 to 2 at two bytes each move 4 bytes, placed 2
    // bytes into the output pixel. outRowBytes must still be the value set when the buffer was
    // handed out.
    if (!h.pendingOut.isEmpty() && h.pendingHi >= h.pendingLo) {
        const int n = h.pendingHi - h.pendingLo + 1;
        for (int y = h.pendingOut.top; y < h.pendingOut.bottom; ++y)
            for (int x = h.pendingOut.left; x < h.pendingOut.right; ++x)
                std::memcpy(h.output->pixelAddress(x, y) + h.pendingLo * es,
                            h.outBuffer.data() +
                                (std::size_t(y - h.pendingOut.top) * std::size_t(r.outRowBytes) +
                                 std::size_t(x - h.pendingOut.left) * std::size_t(n * es)),
                            std::size_t(n * es));
    }
    h.pendingOut = lustrane::Rect();
    // A request that is empty, lies outside the image or names a missing plane leaves its pointer
    // null, and the call still returns noErr.
    r.inData = r.outData = r.maskData = nullptr;
    const lustrane::Rect bounds = h.image->bounds;
    const lustrane::Rect in = rectOf(h.big.inRect32).intersected(bounds);
    if (!in.isEmpty() && r.inHiPlane >= r.inLoPlane && r.inHiPlane < planes) {
        const int n = r.inHiPlane - r.inLoPlane + 1;
        // inputRate is 16.16 fixed point: 65536 gives 1 and 131072 gives 2. Fractions are dropped,
        // and 0 counts as 1.
        const int rate = std::max(1, r.inputRate / 65536);
        // Rounds up so that the last partial step still gives a sample: a width of 5 at rate 2
        // gives 3, taken at offsets 0, 2 and 4.
        const int w = (in.width() + rate - 1) / rate;
        const int ht = (in.height() + rate - 1) / rate;
        r.inRowBytes = w * n * es;
        h.inBuffer.assign(std::size_t(r.inRowBytes) * std::size_t(ht), 0);
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(h.inBuffer.data() + std::size_t(y) * std::size_t(r.inRowBytes) +
                                std::size_t(x * n * es),
                            h.image->pixelAddress(in.left + x * rate, in.top + y * rate) + r.inLoPlane * es,
                            std::size_t(n * es));
        // Tells the filter what it really got: the clipped corner with the size in samples. A
        // request for columns 10 to 15 at rate 2 comes back as 10 to 13, so the filter has to set
        // the rectangle again for its next request.
        h.big.inRect32 = VRect{in.top, in.left, in.top + ht, in.left + w};
        r.inData = h.inBuffer.data();
    }
    const lustrane::Rect out = rectOf(h.big.outRect32).intersected(bounds);
    if (!out.isEmpty() && r.outHiPlane >= r.outLoPlane && r.outHiPlane < planes) {
        const int n = r.outHiPlane - r.outLoPlane + 1;
        r.outRowBytes = out.width() * n * es;
        // Filled from output, not from image, so pixels the filter doesn't touch keep what earlier
        // rounds wrote when the buffer is copied back.
        h.outBuffer.assign(std::size_t(r.outRowBytes) * std::size_t(out.height()), 0);
        for (int y = out.top; y < out.bottom; ++y)
            for (int x = out.left; x < out.right; ++x)
                std::memcpy(h.outBuffer.data() + std::size_t(y - out.top) * std::size_t(r.outRowBytes) +
                                std::size_t((x - out.left) * n * es),
                            h.output->pixelAddress(x, y) + r.outLoPlane * es, std::size_t(n * es));
        h.big.outRect32 = VRect{out.top, out.left, out.bottom, out.right};
        // Remembered apart from the record, because the filter overwrites the record's rectangle
        // and planes with its next request before it calls again.
        h.pendingOut = out;
        h.pendingLo = r.outLoPlane;
        h.pendingHi = r.outHiPlane;
        r.outData = h.outBuffer.data();
    }
    const lustrane::Rect mask = rectOf(h.big.maskRect32).intersected(bounds);
    // Without a selection maskData stays null. The mask is a single plane with the image's sample
    // size, so its rows are width times es bytes.
    if (!mask.isEmpty() && !h.selection.empty()) {
        r.maskRowBytes = mask.width() * es;
        h.maskBuffer.assign(std::size_t(r.maskRowBytes) * std::size_t(mask.height()), 0);
        for (int y = mask.top; y < mask.bottom; ++y)
            std::memcpy(h.maskBuffer.data() + std::size_t(y - mask.top) * std::size_t(r.maskRowBytes),
                        h.selection.data() +
                            (std::size_t(y) * std::size_t(bounds.width()) + std::size_t(mask.left)) *
                                std::size_t(es),
                        std::size_t(mask.width() * es));
        h.big.maskRect32 = VRect{mask.top, mask.left, mask.bottom, mask.right};
        r.maskData = h.maskBuffer.data();
    }
    return noErr;
}

std::uint8_t abortProc() {
    Host& h = *gHost;
    ++h.abortCalls;
    // Stays true once reached: with abortAfter 3 the first two calls answer false and every later
    // one true.
    return h.abortAfter >= 0 && h.abortCalls >= h.abortAfter;
}

void progressProc(std::int32_t done, std::int32_t total) {
    // Multiplied in 64 bits, as done times 1000 can pass the 32-bit range. 50 of 200 gives 250,
    // and a total of 0 gives 0.
    const int permille = total > 0 ? int(std::int64_t(done) * 1000 / total) : 0;
    gHost->lastProgress = permille;
}

OSErr displayPixels(const PSPixelMap*, const VRect*, std::int32_t, std::int32_t, void*) {
    return noErr;
}
// Reports success and leaves the request as it came.
OSErr colorServices(ColorServicesInfo*) {
    return noErr;
}
void messageProc(const char* text, const char* caption) {
    std::printf("message %s: %s\n", caption, text);
}
// Only the address is used, which makes bufferProcs in the record non-null.
int gBufferProcs = 0;

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Presets are found where the application finds them: the same settings and
// user folder, and the factory presets of the program the plug-in starts.
void findPresetsAsTheApplication(const std::string& pluginPath) {
    // Qt's default settings and standard paths depend on these two names, so they are set before
    // the preset code is installed.
    QCoreApplication::setOrganizationName(lustrane::AppPaths::formerCompanyName());
    QCoreApplication::setApplicationName(lustrane::AppPaths::applicationTitle());
    lustrane::AppFilterEnvironment::install();
    lustrane::installPresetReaders();
    // A folder set from outside wins and is not replaced.
    if (!qEnvironmentVariableIsEmpty("LUSTRANE_APPDATA"))
        return;
    // Tried in order, the first match ending the search, so the server program's folder goes
    // before the plug-in's.
    QStringList programs;
    if (!qEnvironmentVariableIsEmpty("LUSTRANE_SERVER_PATH"))
        programs << qEnvironmentVariable("LUSTRANE_SERVER_PATH");
    programs << QString::fromStdString(pluginPath);
    for (const QString& program : programs) {
        // The share folder beside the program's own: /opt/app/lib/plugin.so leads to
        // /opt/app/share.
        const QString share =
            QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/../share"));
        // A share folder alone proves little, since /usr/share exists on most systems; it counts
        // only when it holds the settings folder.
        if (QDir(share + QLatin1Char('/') + lustrane::settingsSubFolder()).exists()) {
            // Passed through the environment, so the plug-in and any program it starts can read it
            // too.
            qputenv("LUSTRANE_APPDATA", QFile::encodeName(share));
            return;
        }
    }
}

// The setting's parameters as a recorded descriptor.
bool descriptorFromSetting(const QString& name, DescriptorEntries& entries) {
    lustrane::registerEffectFilters();
    // The filter came from createGeneralFilter, so it goes back through destroyGeneralFilter on
    // every return path.
    std::unique_ptr<lustrane::IGeneralFilter, void (*)(lustrane::IGeneralFilter*)> service(
        lustrane::createGeneralFilter(nullptr, 0), lustrane::destroyGeneralFilter);
    auto* general = dynamic_cast<lustrane::GeneralFilter*>(service.get());
    // On failure entries is left as it was, and main reports the name as unknown.
    if (!general || !lustrane::applySettingByName(*general, name))
        return false;
    // Goes through the encoded parameter block and reads it back with the plug-in's own reader,
    // which yields the keys and value types the descriptor needs.
    const std::vector<std::uint8_t> block =
        lustrane::link::encodeParameterBlock(general->currentParameters());
    for (const auto& [key, value] : lustrane::plugin::readParameterBlock(block.data(), block.size())) {
        DescriptorValue v;
        if (const auto* t = std::get_if<std::string>(&value)) {
            v.type = typeChar;
            // Text is turned from UTF-8 into UTF-16 for the descriptor; the other types go over
            // unchanged.
            v.text = lustrane::plugin::utf8ToUtf16(*t);
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
            v.type = typeInteger;
            v.integer = *i;
        } else if (const auto* d = std::get_if<double>(&value)) {
            v.type = typeFloat;
            v.number = *d;
        } else {
            // What is left must be a bool, as std::get throws for any other type.
            v.type = typeBoolean;
            v.boolean = std::get<bool>(value);
        }
        entries.emplace_back(DescriptorKeyID(key), v);
    }
    return true;
}

int printResources(const std::string& plugin) {
    const auto resources = splitResources(readElfSection(plugin, ".lustrane_resources"));
    // Both resources are needed below, where at() would throw for a missing one.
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

// What the command line asked for. An empty string means the option was not given, and an empty
// selectionRect means no selection.
struct Options {
    std::string pluginPath, inPath, outPath, setting, descriptorIn, descriptorOut, paramsIn, paramsOut;
    bool dialog = false, locked = false, noCallback = false, resources = false, ellipse = false;
    lustrane::Rect selectionRect;
};

// Reads the command line into o, and the host's own faults to play into host; false after
// an unknown option.
bool parseOptions(int argc, char** argv, Host& host, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument as the option's value and moves i past it, so the loop
        // doesn't read it as an option. At the end of the line it gives an empty string.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--plugin")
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
            o.locked = true;
        else if (a == "--no-callback")
            o.noCallback = true;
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
        else if (a == "--abort-after")
            host.abortAfter = std::stoi(next());
        else if (a == "--fail-advance") {
            // The text is split at the colon: 3:-5 makes the third advanceState call answer -5.
            const std::string v = next();
            host.failAdvanceAt = std::stoi(v.substr(0, v.find(':')));
            host.failAdvanceCode = std::stoi(v.substr(v.find(':') + 1));
        } else if (a == "--selection" || a == "--ellipse") {
            o.ellipse = a == "--ellipse";
            int l, t, r, b;
            // All four numbers must be read before the rectangle is taken; otherwise selectionRect
            // keeps its earlier value.
            if (std::sscanf(next().c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4)
                o.selectionRect = lustrane::Rect(l, t, r, b);
        } else {
            std::fprintf(stderr, "testhost: unknown option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

// The selection an editor would pass: the rectangle, or the ellipse inside it, fully selected.
void fillSelection(Host& host, const lustrane::Rect& selectionRect, bool ellipse) {
    const lustrane::Rect bounds = host.image->bounds;
    const int es = host.image->elementSize;
    // Zero means not selected, so only pixels inside the shape have to be written.
    host.selection.assign(std::size_t(bounds.width()) * std::size_t(bounds.height()) * std::size_t(es), 0);
    const std::uint16_t full16 = 32768;
    const double cx = (selectionRect.left + selectionRect.right) / 2.0;
    const double cy = (selectionRect.top + selectionRect.bottom) / 2.0;
    const double rx = selectionRect.width() / 2.0, ry = selectionRect.height() / 2.0;
    for (int y = selectionRect.top; y < selectionRect.bottom; ++y)
        for (int x = selectionRect.left; x < selectionRect.right; ++x) {
            // Measures from the pixel's centre, scaled so that the ellipse's edge lies at 1. In a
            // 4 by 4 rectangle at the origin, pixel 0,0 gives -0.75 for both, a sum of 1.125, and
            // is left out; pixel 1,0 gives 0.0625 + 0.5625 = 0.625 and is selected.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (ellipse && dx * dx + dy * dy > 1.0)
                continue;
            std::uint8_t* p =
                host.selection.data() +
                (std::size_t(y) * std::size_t(bounds.width()) + std::size_t(x)) * std::size_t(es);
            // Full selection is 255 in an 8-bit plane and 32768, not 65535, in a 16-bit one.
            if (es == 1)
                *p = 255;
            else
                std::memcpy(p, &full16, 2);
        }
}

// Calls the plug-in through a whole filter run as an editor does; returns the run's result.
int runSelectors(EntryPoint entry, FilterRecord& r, Host& host) {
    // One word for the plug-in's own use, passed by address to each selector so that what one call
    // stores is there for the next.
    std::intptr_t data = 0;
    // A value no real answer is expected to have: if the about line prints 30583, the plug-in
    // didn't write its result.
    std::int16_t result = 0x7777;
    entry(filterSelectorAbout, &r, &data, &result);
    std::printf("about %d\n", result);
    result = 0;
    entry(filterSelectorParameters, &r, &data, &result);
    std::printf("parameters %d\n", result);
    entry(filterSelectorPrepare, &r, &data, &result);
    std::printf("prepare %d maxSpace %d\n", result, r.maxSpace);
    // Cleared so that Start alone decides whether the run goes on; results of the selectors before
    // it are printed but stop nothing.
    result = 0;
    entry(filterSelectorStart, &r, &data, &result);
    std::printf("start %d\n", result);
    int final = result;
    if (result == 0) {
        // Continue while a rectangle is asked.
        int rounds = 0;
        // Continue runs at least once, even if Start asked for nothing. It goes on until a call
        // fails, both the input and output rectangles are empty, or 100 rounds have passed, which
        // ends a filter that never empties them. Pixels move only when the plug-in calls
        // advanceState itself.
        do {
            entry(filterSelectorContinue, &r, &data, &result);
            std::printf("continue %d\n", result);
            final = result;
            ++rounds;
        } while (result == 0 && rounds < 100 &&
                 !(lustrane::Rect(host.big.inRect32.left, host.big.inRect32.top, host.big.inRect32.right,
                                  host.big.inRect32.bottom)
                       .isEmpty() &&
                   lustrane::Rect(host.big.outRect32.left, host.big.outRect32.top, host.big.outRect32.right,
                                  host.big.outRect32.bottom)
                       .isEmpty()));
        // Finish follows every successful Start, also after a failed Continue. It has its own
        // result so that it can't hide that failure; its error counts only when all rounds went
        // well.
        std::int16_t finish = 0;
        entry(filterSelectorFinish, &r, &data, &finish);
        std::printf("finish %d\n", finish);
        if (final == 0)
            final = finish;
    }
    return final;
}

} // namespace

int main(int argc, char** argv) {
    // Each call's line goes out as it returns, so a watcher can act in the middle of a run.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Qt reads options such as -plugin itself: it gets the program name alone, and draws
    // off screen unless told otherwise. That choice is ours only: through the environment
    // the application the plug-in starts would inherit it and find no display for its window.
    char offscreenOption[] = "-platform";
    // Qt takes argv as writable char pointers, so the options are arrays and not literals.
    // QApplication also keeps a reference to qtArgc, so these must live as long as app.
    char offscreen[] = "offscreen";
    char* qtArgv[] = {argv[0], offscreenOption, offscreen, nullptr};
    int qtArgc = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? 3 : 1;
    QApplication app(qtArgc, qtArgv);
    Host host;
    gHost = &host;
    Options o;
    if (!parseOptions(argc, argv, host, o))
        return 2;
    // Ends here, before an image is read or the plug-in is loaded.
    if (o.resources)
        return printResources(o.pluginPath);
    // Has to come before the settings lookup and dlopen below, which both rely on the preset
    // folder being known.
    findPresetsAsTheApplication(o.pluginPath);

    lustrane::ImageIO io;
    try {
        io.readImage(QString::fromStdString(o.inPath));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "testhost: cannot read %s: %s\n", o.inPath.c_str(), e.what());
        return 2;
    }
    host.image = io.currentImageBuffer();
    const lustrane::PixelFormat format = io.currentFormat();
    // Starts from the image's pixels, so parts the filter never writes reach the output file
    // unchanged.
    host.output = std::make_shared<VTImageBuffer>(*host.image);
    const lustrane::Rect bounds = host.image->bounds;
    const int es = host.image->elementSize;
    const bool alpha = format.hasAlpha;

    FilterRecord& r = host.record;
    r.abortProc = abortProc;
    r.progressProc = progressProc;
    r.imageSize = Point16{std::int16_t(bounds.height()), std::int16_t(bounds.width())};
    r.planes = std::int16_t(host.image->channels);
    r.filterRect = Rect16{0, 0, std::int16_t(bounds.height()), std::int16_t(bounds.width())};
    r.background = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    r.foreground = RGBColor{0, 0, 0};
    r.maxSpace = 100000000;
    r.wholeSize = r.imageSize;
    r.platformData = &host.platform;
    r.bufferProcs = &gBufferProcs;
    r.displayPixels = displayPixels;
    r.handleProcs = &gHandleProcs;
    r.advanceState = advanceState;
    // A null pointer is how the plug-in sees an editor without colour services.
    r.colorServices = o.noCallback ? nullptr : colorServices;
    // Colour planes and the transparency plane are counted apart here, while planes above is the
    // image's whole channel count.
    r.inLayerPlanes = r.outLayerPlanes = std::int16_t(format.colourChannels);
    r.inTransparencyMask = r.outTransparencyMask = alpha ? 1 : 0;
    r.inColumnBytes = r.outColumnBytes = host.image->pixelBytes;
    r.inPlaneBytes = r.outPlaneBytes = es;
    r.propertyProcs = &gPropertyProcs;
    r.sSPBasic = &gBasicSuite;
    r.depth = es * 8;
    // Any mode other than grey or CMYK is passed as RGB, and two-byte samples pick the 16-bit form
    // of each mode.
    r.imageMode = std::int16_t(
        format.mode == lustrane::PixelFormat::kModeGray   ? (es == 2 ? plugInModeGray16 : plugInModeGrayScale)
        : format.mode == lustrane::PixelFormat::kModeCMYK ? (es == 2 ? plugInModeCMYK64 : plugInModeCMYKColor)
                                                          : (es == 2 ? plugInModeRGB48 : plugInModeRGBColor));
    r.messageProc = messageProc;
    // The same size as above in 32-bit fields, since the 16-bit ones reach only 32767.
    host.big.imageSize32 = VPoint{bounds.height(), bounds.width()};
    host.big.wholeSize32 = host.big.imageSize32;
    host.big.filterRect32 = VRect{0, 0, bounds.height(), bounds.width()};
    r.bigDocumentData = &host.big;
    // With no selection haveMask stays 0 and host.selection stays empty, so advanceState never
    // delivers a mask.
    const bool selected = !o.selectionRect.isEmpty();
    if (selected) {
        fillSelection(host, o.selectionRect, o.ellipse);
        r.haveMask = 1;
    }
    // With transparency the case is 4, or 6 when it is locked, plus 1 for a selection, so locked
    // and selected gives 7. Without transparency --locked has no effect and the case is 1, or 2
    // with a selection.
    r.filterCase =
        std::int16_t(alpha ? (o.locked ? (selected ? 7 : 6) : (selected ? 5 : 4)) : (selected ? 2 : 1));

    DescriptorEntries entries;
    // --descriptor-in takes precedence: when it is given, the setting's name is not looked up.
    if (!o.descriptorIn.empty())
        entries = deserialiseDescriptor(readFile(o.descriptorIn));
    else if (!o.setting.empty() && !descriptorFromSetting(QString::fromStdString(o.setting), entries)) {
        std::fprintf(stderr, "testhost: no o.setting named %s\n", o.setting.c_str());
        return 2;
    }
    // With the o.dialog, a o.setting is played as an editor replays a recorded step
    // whose o.dialog is shown: the window opens on it.
    if (!o.dialog || !entries.empty()) {
        // Without --dialog the block is passed even when there are no entries, because it carries
        // the order to show no window. With --dialog and no entries descriptorParameters stays
        // null.
        host.descriptor.playInfo = o.dialog ? plugInDialogDisplay : plugInDialogDontDisplay;
        host.descriptor.descriptor = entries.empty() ? nullptr : handleFrom(serialiseDescriptor(entries));
        r.descriptorParameters = &host.descriptor;
    }
    // Feeds back the bytes an earlier run saved with --params-out.
    if (!o.paramsIn.empty())
        r.parameters = handleFrom(readFile(o.paramsIn));

    // RTLD_NOW resolves the functions at load time, so a missing one is reported here and not in
    // the middle of a run.
    void* library = dlopen(o.pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "testhost: %s\n", dlerror());
        return 2;
    }
    auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "LustraneEntryPoint"));
    if (!entry) {
        std::fprintf(stderr, "testhost: no LustraneEntryPoint\n");
        return 2;
    }
    const int final = runSelectors(entry, r, host);
    // The filter's last buffer is still pending after Finish, and no later request would copy it
    // into output. This call counts for --fail-advance as well.
    advanceState(); // takes the last written rectangle
    std::printf("watch %ld\nsuites %d\nprogress %d\naborts %d\nresult %d\n",
                long(hostSettings().watchSuspension), hostSettings().acquired, host.lastProgress,
                host.abortCalls, final);
    // Read from the record after the run, so a handle the plug-in put there in place of the host's
    // is the one saved.
    if (!o.descriptorOut.empty() && r.descriptorParameters && r.descriptorParameters->descriptor)
        writeBytes(o.descriptorOut, handleBytes(r.descriptorParameters->descriptor));
    if (!o.paramsOut.empty())
        writeBytes(o.paramsOut, handleBytes(r.parameters));
    if (!o.outPath.empty()) {
        lustrane::ImageFileInfo info = lustrane::ImageIO::readInfo(QString::fromStdString(o.inPath));
        try {
            lustrane::ImageIO::writeFile(QString::fromStdString(o.outPath), *host.output, format, info, 1.0f);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "testhost: cannot write %s: %s\n", o.outPath.c_str(), e.what());
            dlclose(library);
            return 2;
        }
    }
    // Printed lines go out before the library's unloading code runs.
    std::fflush(stdout);
    dlclose(library);
    // The filter's own result is in the printed result line; the exit code is 0 even when the
    // filter failed or was aborted, and 2 stands for trouble in the host.
    return 0;
}
