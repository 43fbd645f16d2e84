/*
 * Plays the part of an image editor for a filter plug-in: it loads the library, fills the filter
 * record and calls the selectors in order. While the plug-in works, it asks for rectangles through
 * advanceState, which first stores the output buffer written last and then delivers new input,
 * output and mask buffers. The callbacks carry no session argument and find theirs through one
 * global pointer, set only for the length of a run, so just one session can run at a time. Input
 * and mask are read from m_input, while output is read from and written to m_layer.
 */
#include "hosts/common/HostSession.h"

#include "hosts/common/HostPixels.h"
#include "plugin/DisplayCorrection.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace lustrane::hosts {

namespace {

// Set by run and cleared when it returns; advanceState and the abort, progress and message
// callbacks use it without a null check, so they are valid only during a run.
HostSession* gSession = nullptr;
int gBufferProcs = 0;

// Half-open: right and bottom lie just outside, so a width is right - left. The fields start with
// left, whereas VRect starts with top.
struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
};

// The host's rectangle within the layer.
Box clipped(const VRect& r, const HostLayer& layer) {
    // On a layer 100 wide, -10..30 becomes 0..30. A rectangle wholly outside becomes the zero box,
    // so callers never see a negative size.
    Box b{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, layer.width), std::min(r.bottom, layer.height)};
    return b.empty() ? Box() : b;
}

// Left unclipped, so a request lying outside the layer still counts as a request when the run
// decides whether to continue.
Box asked(const VRect& r) {
    return Box{r.left, r.top, r.right, r.bottom};
}

OSErr colorServices(ColorServicesInfo*) {
    return noErr;
}

// Plane counts other than 1 and 4 are reported as RGB.
std::int16_t imageModeOf(const HostLayer& l) {
    const bool wide = l.elementSize == 2;
    if (l.colourPlanes == 1)
        return wide ? plugInModeGray16 : plugInModeGrayScale;
    if (l.colourPlanes == 4)
        return wide ? plugInModeCMYK64 : plugInModeCMYKColor;
    return wide ? plugInModeRGB48 : plugInModeRGBColor;
}

} // namespace

const char* const kSelectionMissesLayer =
    "The selection does not touch the layer: there is nothing to filter";

bool selectionMissesLayer(const HostLayer& layer) {
    // An empty selection means that none was made, not that nothing is selected. The test is
    // needed because all_of is true for an empty range.
    return !layer.selection.empty() &&
           std::all_of(layer.selection.begin(), layer.selection.end(), [](std::uint8_t v) { return v == 0; });
}

PluginLibrary::PluginLibrary(const std::string& path) {
    // RTLD_NOW resolves functions at load time, so an unresolved one fails here with a message and
    // not in the middle of a run.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        error = e ? e : "cannot load " + path;
        return;
    }
    // If the symbol is missing, the library stays loaded until the destructor closes it.
    entry = reinterpret_cast<EntryPoint>(dlsym(handle, "LustraneEntryPoint"));
    if (!entry)
        error = "no LustraneEntryPoint in " + path;
}

PluginLibrary::~PluginLibrary() {
    // The entry point lies inside the library, so this object must outlive every run that uses it.
    if (handle)
        dlclose(handle);
}

HostSession::HostSession(HostLayer& layer, const HostFaults& faults)
    : m_layer(layer), m_input(layer), m_faults(faults) {
    fillRecord();
}

HostSession::~HostSession() {
    // These handles are freed here as the record holds them now, including any the plug-in has put
    // there during the run.
    if (m_descriptor.descriptor)
        disposeHandle(m_descriptor.descriptor);
    if (m_record.parameters)
        disposeHandle(m_record.parameters);
    // Destroying an idle session must not cut off another that is running.
    if (gSession == this)
        gSession = nullptr;
}

// The record points at members of this object, such as m_platform and m_big, so it is tied to the
// session's address.
void HostSession::fillRecord() {
    FilterRecord& r = m_record;
    const HostLayer& l = m_input;
    r.abortProc = abortProc;
    r.progressProc = progressProc;
    r.imageSize = Point16{std::int16_t(l.height), std::int16_t(l.width)};
    r.planes = std::int16_t(l.planes());
    r.filterRect = Rect16{0, 0, std::int16_t(l.height), std::int16_t(l.width)};
    r.background = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    r.foreground = RGBColor{0, 0, 0};
    r.maxSpace = 100000000;
    r.wholeSize = r.imageSize;
    r.platformData = &m_platform;
    r.bufferProcs = &gBufferProcs;
    r.displayPixels = displayPixels;
    r.handleProcs = &gHandleProcs;
    r.advanceState = advanceState;
    r.colorServices = m_faults.noColourServices ? nullptr : colorServices;
    // Colour planes only, with alpha reported separately: RGB with alpha has planes 4 but
    // inLayerPlanes 3.
    r.inLayerPlanes = r.outLayerPlanes = std::int16_t(l.colourPlanes);
    r.inTransparencyMask = r.outTransparencyMask = l.alpha ? 1 : 0;
    r.inColumnBytes = r.outColumnBytes = std::int32_t(l.pixelBytes());
    r.inPlaneBytes = r.outPlaneBytes = l.elementSize;
    r.propertyProcs = &gPropertyProcs;
    r.sSPBasic = &gBasicSuite;
    r.depth = l.elementSize * 8;
    r.imageMode = imageModeOf(l);
    r.messageProc = messageProc;
    // The 32-bit sizes carry layers with a side over 32767, which the 16-bit fields above cannot
    // hold.
    m_big.imageSize32 = VPoint{l.height, l.width};
    m_big.wholeSize32 = m_big.imageSize32;
    m_big.filterRect32 = VRect{0, 0, l.height, l.width};
    r.bigDocumentData = &m_big;
    const bool selected = !l.selection.empty();
    r.haveMask = selected ? 1 : 0;
    const bool locked = m_faults.lockedTransparency;
    // Without alpha the case is 1, or 2 with a selection. With alpha it is 4 or 5, and with locked
    // transparency 6 or 7. The lock has no effect on a layer without alpha.
    r.filterCase = std::int16_t(l.alpha ? (locked ? (selected ? 7 : 6) : (selected ? 5 : 4)) : (selected ? 2 : 1));
}

void HostSession::setDescriptor(const DescriptorEntries& entries, bool showDialog) {
    m_descriptor.playInfo = showDialog ? plugInDialogDisplay : plugInDialogDontDisplay;
    // Frees the handle of an earlier call before it is replaced.
    if (m_descriptor.descriptor)
        disposeHandle(m_descriptor.descriptor);
    m_descriptor.descriptor = entries.empty() ? nullptr : handleFrom(serialiseDescriptor(entries));
    // Attached even for empty entries, so the dialog choice in playInfo still reaches the plug-in.
    m_record.descriptorParameters = &m_descriptor;
}

void HostSession::setParametersHandle(const std::vector<std::uint8_t>& bytes) {
    if (m_record.parameters)
        disposeHandle(m_record.parameters);
    m_record.parameters = handleFrom(bytes);
}

DescriptorEntries HostSession::recordedDescriptor() const {
    // Goes through the record, so it reads whatever descriptor the plug-in left there; no
    // descriptor gives empty entries.
    const PIDescriptorParameters* d = m_record.descriptorParameters;
    return d && d->descriptor ? deserialiseDescriptor(handleBytes(d->descriptor)) : DescriptorEntries();
}

std::vector<std::uint8_t> HostSession::parametersHandle() const {
    return handleBytes(m_record.parameters);
}

// Hands back what was written, then delivers the rectangles and planes asked.
OSErr HostSession::advanceState() {
    HostSession& h = *gSession;
    ++h.m_advanceCalls;
    // The count is raised first, so 1 means the first call after a zero count. Returning here
    // leaves the written rectangle pending for a later call or the end of the run.
    if (h.m_advanceCalls == h.m_faults.failAdvanceAt)
        return OSErr(h.m_faults.failAdvanceCode);
    // Must come first: deliverOutput refills the output buffer and replaces the pending rectangle,
    // which would lose what the plug-in wrote.
    h.takeWrittenRectangle();
    FilterRecord& r = h.m_record;
    // A delivery that returns early then leaves a null pointer, not one to an earlier rectangle's
    // data.
    r.inData = r.outData = r.maskData = nullptr;
    h.deliverInput();
    h.deliverOutput();
    h.deliverMask();
    return noErr;
}

void HostSession::takeWrittenRectangle() {
    // The remembered rectangle is used because outRect32 may already hold the plug-in's next
    // request.
    const Box out = clipped(m_pendingOut, m_layer);
    if (!out.empty() && m_pendingHi >= m_pendingLo) {
        const std::size_t es = std::size_t(m_layer.elementSize);
        // Bytes of the delivered planes in one pixel: planes 0 to 2 at 16 bits make 6. Planes
        // outside that range are not written.
        const std::size_t n = std::size_t(m_pendingHi - m_pendingLo + 1) * es;
        for (std::int32_t y = out.top; y < out.bottom; ++y)
            for (std::int32_t x = out.left; x < out.right; ++x)
                std::memcpy(m_layer.at(x, y) + std::size_t(m_pendingLo) * es,
                            m_outBuffer.data() + std::size_t(y - out.top) * std::size_t(m_record.outRowBytes) +
                                std::size_t(x - out.left) * n,
                            n);
    }
    // Emptied so the same buffer is not stored again by the next call.
    m_pendingOut = VRect{};
}

namespace {

// Every rate-th pixel of box, planes lo to hi, packed into buffer; returns the row's bytes.
std::int32_t gather(const HostLayer& layer, const Box& box, int lo, int hi, int rate, std::vector<std::uint8_t>& buffer,
                    int& width, int& height) {
    const std::size_t es = std::size_t(layer.elementSize);
    const std::size_t n = std::size_t(hi - lo + 1) * es;
    // Rounded up: 5 pixels at rate 2 give 3 samples, at 0, 2 and 4, so the last one still lies
    // inside the box.
    width = (box.width() + rate - 1) / rate;
    height = (box.height() + rate - 1) / rate;
    const std::size_t rowBytes = std::size_t(width) * n;
    // May reallocate, so data pointers from an earlier advance must not be used after the next.
    buffer.assign(rowBytes * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(buffer.data() + std::size_t(y) * rowBytes + std::size_t(x) * n,
                        layer.at(box.left + x * rate, box.top + y * rate) + std::size_t(lo) * es, n);
    return std::int32_t(rowBytes);
}

} // namespace

void HostSession::deliverInput() {
    FilterRecord& r = m_record;
    const Box in = clipped(m_big.inRect32, m_input);
    if (in.empty() || r.inHiPlane < r.inLoPlane || r.inHiPlane >= m_input.planes())
        return;
    int w = 0, h = 0;
    // inputRate is 16.16 fixed point: 131072 gives 2. The fraction is dropped, and a rate below 1
    // counts as 1.
    r.inRowBytes = gather(m_input, in, r.inLoPlane, r.inHiPlane, std::max(1, r.inputRate / 65536), m_inBuffer, w, h);
    // The corner stays in layer coordinates, but the extent counts delivered samples: 10..20 at
    // rate 2 comes back as 10..15.
    m_big.inRect32 = VRect{in.top, in.left, in.top + h, in.left + w};
    r.inData = m_inBuffer.data();
}

void HostSession::deliverOutput() {
    FilterRecord& r = m_record;
    const Box out = clipped(m_big.outRect32, m_layer);
    if (out.empty() || r.outHiPlane < r.outLoPlane || r.outHiPlane >= m_layer.planes())
        return;
    int w = 0, h = 0;
    // Filled with the layer's present pixels, so those the plug-in leaves alone are stored back
    // unchanged.
    r.outRowBytes = gather(m_layer, out, r.outLoPlane, r.outHiPlane, 1, m_outBuffer, w, h);
    m_big.outRect32 = VRect{out.top, out.left, out.bottom, out.right};
    // Remembers the clipped rectangle and its planes, which describe the buffer when it is taken
    // back.
    m_pendingOut = m_big.outRect32;
    m_pendingLo = r.outLoPlane;
    m_pendingHi = r.outHiPlane;
    r.outData = m_outBuffer.data();
}

void HostSession::deliverMask() {
    FilterRecord& r = m_record;
    const Box mask = clipped(m_big.maskRect32, m_input);
    if (mask.empty() || m_input.selection.empty())
        return;
    const std::size_t es = std::size_t(m_input.elementSize);
    // The mask has one sample per pixel at the layer's element size, in rows as wide as the whole
    // layer.
    r.maskRowBytes = std::int32_t(std::size_t(mask.width()) * es);
    m_maskBuffer.assign(std::size_t(r.maskRowBytes) * std::size_t(mask.height()), 0);
    for (std::int32_t y = mask.top; y < mask.bottom; ++y)
        std::memcpy(m_maskBuffer.data() + std::size_t(y - mask.top) * std::size_t(r.maskRowBytes),
                    m_input.selection.data() + (std::size_t(y) * std::size_t(m_input.width) + std::size_t(mask.left)) * es,
                    std::size_t(r.maskRowBytes));
    m_big.maskRect32 = VRect{mask.top, mask.left, mask.bottom, mask.right};
    r.maskData = m_maskBuffer.data();
}

// Draws the plug-in's picture as the host shows its layer: as it is, or as grey.
OSErr HostSession::displayPixels(const PSPixelMap*, const VRect*, std::int32_t, std::int32_t, void* context) {
    // Unlike the other callbacks, this one accepts a call with no session running and then leaves
    // the picture as it is.
    if (!gSession || !gSession->m_showGrey || !context)
        return noErr;
    // The cast is unchecked: the context has to be a DisplayBitmap with three bytes per pixel.
    const auto& bitmap = *static_cast<const plugin::DisplayBitmap*>(context);
    for (std::int32_t y = 0; y < bitmap.height; ++y) {
        std::uint8_t* p = bitmap.bits + std::size_t(y) * std::size_t(bitmap.rowBytes);
        for (std::int32_t x = 0; x < bitmap.width; ++x, p += 3)
            p[0] = p[1] = p[2] = greyOf<std::uint8_t>(p[2], p[1], p[0]); // blue, green, red
    }
    return noErr;
}

std::uint8_t HostSession::abortProc() {
    HostSession& h = *gSession;
    ++h.m_abortCalls;
    // A negative abortAfter turns this off. With 3, the third and later calls abort without asking
    // onAbort.
    if (h.m_faults.abortAfter >= 0 && h.m_abortCalls >= h.m_faults.abortAfter)
        return 1;
    return h.onAbort && h.onAbort() ? 1 : 0;
}

void HostSession::progressProc(std::int32_t done, std::int32_t total) {
    HostSession& h = *gSession;
    // Progress in thousandths. The product is taken in 64 bits because done × 1000 exceeds 32 bits
    // once done passes 2147483; a total of 0 gives 0.
    h.m_lastProgress = total > 0 ? int(std::int64_t(done) * 1000 / total) : 0;
    if (h.onProgress)
        h.onProgress(done, total);
}

void HostSession::messageProc(const char* text, const char* caption) {
    HostSession& h = *gSession;
    if (h.onMessage)
        h.onMessage(text, caption);
}

int HostSession::run(EntryPoint entry) {
    gSession = this;
    const int result = runSelectors(entry);
    // No advance need follow the last write, so it is stored here, whatever result the selectors
    // gave.
    takeWrittenRectangle(); // the last one written
    gSession = nullptr;
    return result;
}

// The selectors as an editor calls them through a whole run.
int HostSession::runSelectors(EntryPoint entry) {
    auto report = [this](const char* name, int result) {
        if (onSelector)
            onSelector(name, result);
    };
    FilterRecord& r = m_record;
    // One value shared by all selectors, so what the plug-in stores in it carries over from call
    // to call.
    std::intptr_t data = 0;
    std::int16_t result = 0x7777;
    entry(filterSelectorAbout, &r, &data, &result);
    report("about", result);
    result = 0;
    entry(filterSelectorParameters, &r, &data, &result);
    report("parameters", result);
    entry(filterSelectorPrepare, &r, &data, &result);
    report("prepare", result);
    result = 0;
    entry(filterSelectorStart, &r, &data, &result);
    report("start", result);
    int final = result;
    // A failed start ends the run without continue or finish.
    if (result != 0)
        return final;
    // Continue while a rectangle is asked.
    int rounds = 0;
    // Continue runs at least once, even if start asked for nothing. The loop ends on an error,
    // when both rectangles are empty, or after 100 rounds, which stops a plug-in that never clears
    // its request.
    do {
        entry(filterSelectorContinue, &r, &data, &result);
        report("continue", result);
        final = result;
        ++rounds;
    } while (result == 0 && rounds < 100 &&
             !(asked(m_big.inRect32).empty() && asked(m_big.outRect32).empty()));
    // Finish also runs after a failed continue. Its result is kept apart so that it cannot hide
    // the earlier error, which takes precedence in the return value.
    std::int16_t finish = 0;
    entry(filterSelectorFinish, &r, &data, &finish);
    report("finish", finish);
    return final == 0 ? finish : final;
}

} // namespace lustrane::hosts
