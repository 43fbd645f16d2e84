/*
 * Wraps the host's filter record: answers questions about the host and the document, reads and
 * writes request rectangles, and turns the host's transparency or selection into a mask the
 * plug-in owns. The functions share one PluginState, whose record pointer must be set before those
 * that use it unchecked. A pixel read resets the requests, sets rectangle and planes, advances the
 * host, then copies from the record's data pointers. Rectangle accessors pick 16-bit or 32-bit
 * fields by one flag, so that choice has to be made before them.
 */
#include "plugin/PluginHost.h"

#include "plugin/FilterGlobals.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace lustrane::plugin {

using namespace hostapi;

// Built on the first call and shared from then on; the record and the suite pointers used below
// live in it.
PluginState& state() {
    static PluginState s;
    return s;
}

// Rectangles that don't overlap would give inverted edges: 0..10 against 20..30 yields left 20,
// right 10. Such a result is replaced by the default rectangle.
PixelRect PixelRect::intersected(const PixelRect& o) const {
    PixelRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    if (r.isEmpty())
        return PixelRect{};
    return r;
}

namespace {

// Null while no record is set. Some callers test for that and others dereference at once, so check
// which kind a function is before calling it early.
FilterRecord* rec() {
    return state().record;
}

struct SuiteSlot {
    const char* name;
    std::int32_t version;
    const void** slot;
};

// Pairs each suite's name and version with its field in the state. Acquire and release both walk
// this list, so a suite added here is handled by both.
std::vector<SuiteSlot> suiteSlots() {
    PluginState& s = state();
    return {{kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion,
             reinterpret_cast<const void**>(&s.descriptorSuite)},
            {kASZStringSuite, kASZStringSuiteVersion, reinterpret_cast<const void**>(&s.zstringSuite)},
            {kPSHandleSuite, kPSHandleSuiteVersion, reinterpret_cast<const void**>(&s.handleSuite)},
            {kPSUIHooksSuite, kPSUIHooksSuiteVersion, &s.uiHooksSuite},
            {kPSColorSpaceSuite, kPSColorSpaceSuiteVersion, &s.colorSpaceSuite},
            {kASZStringIDSuite, kASZStringIDSuiteVersion, reinterpret_cast<const void**>(&s.stringIDSuite)}};
}

// A missing callback, an error from the host and a zero value all read as not set.
bool propertySet(OSType key) {
    FilterRecord* r = rec();
    if (!r || !r->propertyProcs || !r->propertyProcs->getPropertyProc)
        return false;
    std::intptr_t value = 0;
    return r->propertyProcs->getPropertyProc(kPhotoshopSignature, key, 0, &value, nullptr) == 0 && value != 0;
}

VRect toV(const Rect16& r) {
    return VRect{r.top, r.left, r.bottom, r.right};
}
// The casts keep only 16 bits, so coordinates must stay within 32767; the setters come here only
// when 32-bit coordinates are off.
Rect16 to16(const VRect& r) {
    return Rect16{std::int16_t(r.top), std::int16_t(r.left), std::int16_t(r.bottom), std::int16_t(r.right)};
}
// The two types order their fields differently, top-left-bottom-right against
// left-top-right-bottom, so the members are passed by name and not copied across in order.
PixelRect fromV(const VRect& r) {
    return PixelRect{r.left, r.top, r.right, r.bottom};
}
VRect toVRect(const PixelRect& r) {
    return VRect{r.top, r.left, r.bottom, r.right};
}

bool planeCountReported(std::int32_t layer, std::int32_t transparency, std::int32_t nonLayer) {
    return layer + transparency + nonLayer != 0 || rec()->planes != 0;
}

// Strictly above zero: a negative or NaN float sample counts as unset.
template <class T> bool isSet(T v) {
    return v > T(0);
}

// Bounds of the set values of a one-channel view.
template <class T>
PixelRect setValueBounds(const std::uint8_t* data, std::int32_t rowBytes, const PixelRect& bounds) {
    // Starts inside out, so the first set sample fixes all four edges through min and max.
    PixelRect b{bounds.right, bounds.bottom, bounds.left, bounds.top};
    bool any = false;
    for (std::int32_t y = bounds.top; y < bounds.bottom; ++y) {
        const auto* row =
            reinterpret_cast<const T*>(data + std::size_t(y - bounds.top) * std::size_t(rowBytes));
        for (std::int32_t x = bounds.left; x < bounds.right; ++x) {
            T v;
            std::memcpy(&v, row + (x - bounds.left), sizeof v);
            if (isSet(v)) {
                any = true;
                b.left = std::min(b.left, x);
                // Right and bottom are exclusive, hence the + 1: a single set sample at x 3, y 4
                // gives left 3, top 4, right 4, bottom 5.
                b.right = std::max(b.right, x + 1);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y + 1);
            }
        }
    }
    return any ? b : PixelRect{};
}

template <class T> T fullValue();
template <> std::uint8_t fullValue() {
    return 255;
}
// The host's 16-bit samples run from 0 to 32768, not 65535; allFull compares for equality, so this
// value has to match exactly.
template <> std::uint16_t fullValue() {
    return 32768;
}
template <> float fullValue() {
    return 1.0f;
}

std::unique_ptr<MaskBuffer> makeMask(const PixelRect& bounds, std::int32_t elementSize) {
    auto mask = std::make_unique<MaskBuffer>();
    mask->bounds = bounds;
    mask->elementSize = elementSize;
    // Rows are padded to a multiple of 4 bytes: 5 samples of 2 bytes take 10 and are stored in 12.
    // A negative width counts as 0.
    mask->rowBytes = (std::max(bounds.width(), 0) * elementSize + 3) & ~3;
    // Zero filling matters because copyInto writes only the overlap; samples outside the view stay
    // unset.
    mask->data.assign(std::size_t(mask->rowBytes) * std::size_t(std::max(bounds.height(), 0)), 0);
    return mask;
}

// Rows are addressed by image coordinate through row(y), columns by offset from the left edge.
// Padding bytes are not looked at.
template <class T> bool allFull(MaskBuffer& mask) {
    for (std::int32_t y = mask.bounds.top; y < mask.bounds.bottom; ++y) {
        const std::uint8_t* row = mask.row(y);
        for (std::int32_t x = 0; x < mask.bounds.width(); ++x) {
            T v;
            std::memcpy(&v, row + std::size_t(x) * sizeof(T), sizeof v);
            if (v != fullValue<T>())
                return false;
        }
    }
    return true;
}

// Copies the overlap of a view (data over viewBounds) into the mask.
void copyInto(MaskBuffer& mask, const std::uint8_t* data, std::int32_t rowBytes,
              const PixelRect& viewBounds) {
    // Clipping to both rectangles keeps the copy inside the view and the mask; the two offsets
    // below are then measured from each one's own corner.
    const PixelRect r = mask.bounds.intersected(viewBounds);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(mask.row(y) + std::size_t(r.left - mask.bounds.left) * std::size_t(mask.elementSize),
                    data + std::size_t(y - viewBounds.top) * std::size_t(rowBytes) +
                        std::size_t(r.left - viewBounds.left) * std::size_t(mask.elementSize),
                    std::size_t(r.width()) * std::size_t(mask.elementSize));
}

// Builds a mask with every sample at full value over r, for the cases where nothing restricts the
// filter.
template <class T> void constantMask(MaskResult& out, const PixelRect& r) {
    // For the whole image no buffer is made: out.mask stays null, and callers must be ready for
    // that with a status of 0.
    if (r == wholeImageRect())
        return;
    out.mask = makeMask(r, sizeof(T));
    if (r.isEmpty())
        return;
    std::uint8_t* first = out.mask->row(r.top);
    const T full = fullValue<T>();
    for (std::int32_t x = 0; x < r.width(); ++x)
        std::memcpy(first + std::size_t(x) * sizeof(T), &full, sizeof(T));
    // The first row serves as the pattern for the rest, copied with its padding.
    for (std::int32_t y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(out.mask->row(y), first, std::size_t(out.mask->rowBytes));
}

// Trims the mask to the bounds of the samples above zero, so fully transparent margins take no
// memory.
template <class T>
void maskFromTransparency(MaskResult& out, const std::uint8_t* data, std::int32_t rowBytes,
                          const PixelRect& view) {
    const PixelRect b = setValueBounds<T>(data, rowBytes, view);
    if (b.isEmpty()) {
        // Nothing is set anywhere in the plane: the result is the same as without transparency, a
        // constant mask over the filter rectangle, and the flag raised by the caller is taken
        // back.
        out.fromTransparency = false;
        out.fullyOpaque = true;
        constantMask<T>(out, filterRectAsRect());
        return;
    }
    out.mask = makeMask(b, sizeof(T));
    copyInto(*out.mask, data, rowBytes, view);
    out.fullyOpaque = allFull<T>(*out.mask);
}

template <class T>
void maskFromSelection(MaskResult& out, const std::uint8_t* data, std::int32_t rowBytes,
                       const PixelRect& view) {
    PixelRect r = view;
    // A view as large as the image is trimmed to its set samples; a smaller one is kept as the
    // host gave it.
    if (r == wholeImageRect())
        r = setValueBounds<T>(data, rowBytes, view);
    out.mask = makeMask(r, sizeof(T));
    copyInto(*out.mask, data, rowBytes, view);
    out.fullyOpaque = allFull<T>(*out.mask);
}

// Calls f with a zero of the sample type for the host's depth. Only the type counts; the lambdas
// recover it with decltype. Returns false without calling f for other depths, such as 1 bit, where
// the byte count is 0.
template <class F> bool byDepth(F&& f) {
    switch (hostBytesPerChannel()) {
    case 1:
        f(std::uint8_t());
        return true;
    case 2:
        f(std::uint16_t());
        return true;
    case 4:
        f(float());
        return true;
    default:
        return false;
    }
}

} // namespace

// Each slot is cleared first, so a suite the host lacks is left null and users such as
// hostCanOutputToNewLayer can test for it.
void acquireSuites() {
    PluginState& s = state();
    for (const SuiteSlot& slot : suiteSlots()) {
        *slot.slot = nullptr;
        if (s.basic && s.basic->AcquireSuite) {
            const void* suite = nullptr;
            if (s.basic->AcquireSuite(slot.name, slot.version, &suite) == 0)
                *slot.slot = suite;
        }
    }
}

// Releases only what was acquired and clears the slots, so a second call does nothing.
void releaseSuites() {
    PluginState& s = state();
    for (const SuiteSlot& slot : suiteSlots()) {
        if (*slot.slot && s.basic && s.basic->ReleaseSuite)
            s.basic->ReleaseSuite(slot.name, slot.version);
        *slot.slot = nullptr;
    }
}

// Covers the callbacks a run can't do without. The property and descriptor callbacks aren't among
// them, which is why those are tested where they are used.
bool hostHasRequiredCallbacks() {
    FilterRecord* r = rec();
    return r && r->handleProcs && r->abortProc && r->progressProc && r->bufferProcs && r->displayPixels &&
           r->advanceState && r->colorServices;
}

bool hostIsPlayingAction() {
    return propertySet(propPlayingAction);
}
bool hostIsInSmartLayer() {
    return propertySet(propInSmartLayer);
}

// Refuses during action playback and inside a smart layer before the one-time ID test, so such a
// call doesn't use the test up.
bool hostCanOutputToNewLayer() {
    PluginState& s = state();
    if (hostIsPlayingAction() || hostIsInSmartLayer())
        return false;
    if (s.firstNewLayerTestPending) {
        // Cleared before anything can fail: an unsuccessful lookup isn't repeated on later calls
        // while this flag stays false.
        s.firstNewLayerTestPending = false;
        if (!s.stringIDSuite || !s.descriptorSuite || !s.stringIDSuite->GetTypeID)
            return false;
        DescriptorTypeID id = 0;
        if (s.stringIDSuite->GetTypeID("13EA872F-9089-Lustrane 7-4cda-B2A0-C3E62A4EF52B", &id) != 0 ||
            id == 0)
            return false;
        id = 0;
        // This ID is optional. Not finding it doesn't refuse the new layer; finding it rules out
        // 16-bit documents below.
        if (s.stringIDSuite->GetTypeID("1111a5ef-2c42-4cd0-80fa-c15fbb04551b", &id) == 0 && id != 0)
            s.secondIDKnown = true;
        s.productIDKnown = true;
    }
    if (!s.productIDKnown)
        return false;
    if (s.secondIDKnown && rec()->depth == 16)
        return false;
    return true;
}

// Without descriptor parameters the dialog is shown; with them, only the plugInDialogDisplay play
// mode shows it.
bool shouldShowDialog() {
    FilterRecord* r = rec();
    return !r->descriptorParameters || r->descriptorParameters->playInfo == plugInDialogDisplay;
}

// Cases 2, 5 and 7 count as a selection, 4 and 6 as transparency without one; 1 and 3 belong to
// neither, so both functions return false for them.
bool hostHasSelection() {
    const auto c = rec()->filterCase;
    return c == 2 || c == 5 || c == 7;
}

bool hostHasTransparencyNoSelection() {
    const auto c = rec()->filterCase;
    return c == 4 || c == 6;
}

bool hostInputHasTransparency() {
    FilterRecord* r = rec();
    if (!planeCountReported(r->inLayerPlanes, r->inTransparencyMask, r->inNonLayerPlanes))
        return false;
    return r->inTransparencyMask == 1;
}

bool hostOutputHasTransparency() {
    FilterRecord* r = rec();
    if (!planeCountReported(r->outLayerPlanes, r->outTransparencyMask, r->outNonLayerPlanes))
        return false;
    return r->outTransparencyMask == 1;
}

// The property holds the suspension, so the argument is inverted: true writes 0 and lifts it,
// false writes 1. The host's answer is ignored.
void setHostWatchSuspension(bool resume) {
    FilterRecord* r = rec();
    if (r && r->propertyProcs && r->propertyProcs->setPropertyProc)
        r->propertyProcs->setPropertyProc(kPhotoshopSignature, propWatchSuspension, 0, resume ? 0 : 1,
                                          nullptr);
}

// Call before any rectangle is read or set: from here on the accessors use the 32-bit fields and
// leave the 16-bit ones alone.
void enableBigDocumentCoordinates() {
    if (rec() && rec()->bigDocumentData)
        rec()->bigDocumentData->PluginUsing32BitCoordinates = 1;
}

void showStartupErrorBox(const std::string& text, const std::string& caption) {
    FilterRecord* r = rec();
    if (r && r->messageProc) {
        r->messageProc(text.c_str(), caption.c_str());
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

std::string hostApplicationName() {
    const FilterRecord* r = rec();
    std::string name = r && r->hostName ? r->hostName : "";
    // A name is for a sentence: a runaway one is cut, between characters.
    std::size_t cut = std::min<std::size_t>(name.size(), 64);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character starts at
    // byte 63, the cut moves from 64 back to 63 and drops it whole.
    while (cut > 0 && cut < name.size() && (std::uint8_t(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

bool usingBigDocument() {
    return rec()->bigDocumentData && rec()->bigDocumentData->PluginUsing32BitCoordinates != 0;
}

// Points hold v before h, while the rectangle wants right before bottom, hence the swapped order.
PixelRect wholeImageRect() {
    const VPoint size = usingBigDocument() ? rec()->bigDocumentData->imageSize32
                                           : VPoint{rec()->imageSize.v, rec()->imageSize.h};
    return PixelRect{0, 0, size.h, size.v};
}

PixelRect wholeSizeRect() {
    const VPoint size = usingBigDocument() ? rec()->bigDocumentData->wholeSize32
                                           : VPoint{rec()->wholeSize.v, rec()->wholeSize.h};
    return PixelRect{0, 0, size.h, size.v};
}

PixelRect filterRectAsRect() {
    return fromV(usingBigDocument() ? rec()->bigDocumentData->filterRect32 : toV(rec()->filterRect));
}
PixelRect inRectAsRect() {
    return fromV(usingBigDocument() ? rec()->bigDocumentData->inRect32 : toV(rec()->inRect));
}
PixelRect outRectAsRect() {
    return fromV(usingBigDocument() ? rec()->bigDocumentData->outRect32 : toV(rec()->outRect));
}

// Writes only the field set in use, the same one inRectAsRect reads; switching the flag between
// the two would return a stale rectangle.
void setInRectFromRect(const PixelRect& r) {
    if (usingBigDocument())
        rec()->bigDocumentData->inRect32 = toVRect(r);
    else
        rec()->inRect = to16(toVRect(r));
}
void setOutRectFromRect(const PixelRect& r) {
    if (usingBigDocument())
        rec()->bigDocumentData->outRect32 = toVRect(r);
    else
        rec()->outRect = to16(toVRect(r));
}
void setMaskRectFromRect(const PixelRect& r) {
    if (usingBigDocument())
        rec()->bigDocumentData->maskRect32 = toVRect(r);
    else
        rec()->maskRect = to16(toVRect(r));
}

// A depth of 0 is taken as 8 bits. Otherwise 8, 16 and 32 give 1, 2 and 4, the sizes byDepth
// accepts.
std::int32_t hostBytesPerChannel() {
    return rec()->depth == 0 ? 1 : rec()->depth / 8;
}

// Falls back to the plain plane count when the host leaves the breakdown at zero. With a
// breakdown, 3 layer planes and 1 transparency plane give 4.
std::int32_t hostInputPlaneCount() {
    FilterRecord* r = rec();
    const std::int32_t n = r->inLayerPlanes + r->inTransparencyMask + r->inNonLayerPlanes;
    return n != 0 ? n : r->planes;
}

std::int32_t hostOutputPlaneCount() {
    FilterRecord* r = rec();
    const std::int32_t n = r->outLayerPlanes + r->outTransparencyMask + r->outNonLayerPlanes;
    return n != 0 ? n : r->planes;
}

HostPixelFormat hostPixelFormat() {
    FilterRecord* r = rec();
    HostPixelFormat f;
    const std::int32_t planes = hostInputPlaneCount();
    f.hasAlpha = hostInputHasTransparency();
    switch (r->imageMode) {
    case plugInModeCMYKColor:
    case plugInModeCMYK64:
        f.mode = 2;
        f.colourChannels = 4;
        break;
    case plugInModeGrayScale:
    case plugInModeGray16:
        f.mode = 4;
        f.colourChannels = 1;
        break;
    // Every other image mode is described as three colour channels; alpha is reported separately
    // and isn't counted in them.
    default:
        f.mode = 0;
        f.colourChannels = 3;
        break;
    }
    if (!f.hasAlpha && planes > f.colourChannels)
        f.colourChannels = std::min(planes, f.colourChannels);
    return f;
}

// Empty rectangles ask the host for nothing, so a later advance delivers only what is set after
// this call.
void resetHostRequests() {
    FilterRecord* r = rec();
    if (!r)
        return;
    setInRectFromRect(PixelRect{});
    setOutRectFromRect(PixelRect{});
    setMaskRectFromRect(PixelRect{});
    // 65536 is 1.0 in 16.16 fixed point, which means unscaled pixels.
    r->inputRate = 65536;
    r->maskRate = 65536;
}

// A missing callback gives -1, which mapHostCode passes on as a general failure.
std::int16_t advanceHostState() {
    FilterRecord* r = rec();
    return r && r->advanceState ? r->advanceState() : std::int16_t(-1);
}

// Narrows host results to four: 0, 1, -1 and -108. The cancel code -128 becomes 1, the host's own
// out-of-memory code becomes -108, and unknown codes become -1.
std::int32_t mapHostCode(std::int32_t code) {
    switch (code) {
    case 0:
    case 1:
    case -1:
    case -108:
        return code;
    case -128:
        return 1;
    case hostOutOfMemory:
        return -108;
    default:
        return -1;
    }
}

// Only prepares the request for one pixel of plane 0; the host delivers it at the next advance.
// The reset comes first because it would wipe the rectangle.
void requestOriginPixel() {
    FilterRecord* r = rec();
    resetHostRequests();
    r->inLoPlane = 0;
    r->inHiPlane = 0;
    setInRectFromRect(PixelRect{0, 0, 1, 1});
}

// Takes the mask from the layer's transparency if wanted and no selection exists, else from the
// host's selection mask, else makes a constant one. On a status other than 0 the mask is null.
MaskResult readTransparencyMask(bool useTransparency) {
    MaskResult out;
    FilterRecord* r = rec();
    resetHostRequests();
    resetHostRequests();
    try {
        if (hostHasTransparencyNoSelection() && useTransparency) {
            out.fromTransparency = true;
            const PixelRect whole = wholeImageRect();
            // The last input plane, counted from 0: plane 3 of 4. Low and high are set alike so
            // that inData holds a single channel, as setValueBounds expects.
            const std::int16_t plane = std::int16_t(hostInputPlaneCount() - 1);
            r->inLoPlane = plane;
            r->inHiPlane = plane;
            setInRectFromRect(whole);
            const std::int16_t code = advanceHostState();
            if (code != 0) {
                out.status = mapHostCode(code);
            } else if (!r->inData) {
                out.status = -1;
            } else {
                const auto* data = static_cast<const std::uint8_t*>(r->inData);
                // Read back after the advance and used as the bounds of inData, from which row and
                // column offsets are computed.
                const PixelRect view = inRectAsRect();
                if (!byDepth(
                        [&](auto t) { maskFromTransparency<decltype(t)>(out, data, r->inRowBytes, view); }))
                    out.status = -1;
            }
        } else if (r->haveMask) {
            const PixelRect filter = filterRectAsRect();
            setMaskRectFromRect(filter);
            const std::int16_t code = advanceHostState();
            if (code != 0) {
                out.status = mapHostCode(code);
            } else if (!r->maskData) {
                out.status = -1;
            } else {
                const auto* data = static_cast<const std::uint8_t*>(r->maskData);
                if (!byDepth(
                        [&](auto t) { maskFromSelection<decltype(t)>(out, data, r->maskRowBytes, filter); }))
                    out.status = -1;
            }
        } else {
            out.fullyOpaque = true;
            if (!byDepth([&](auto t) { constantMask<decltype(t)>(out, filterRectAsRect()); }))
                out.status = -1;
        }
    } catch (const std::bad_alloc&) {
        // Allocation can fail halfway through building a mask, so the partial one is dropped and
        // the failure becomes a status instead of an exception.
        out.mask.reset();
        out.status = -108;
    }
    if (out.status != 0)
        out.mask.reset();
    // Runs after success and failure alike, so the mask request isn't repeated by the next
    // advance.
    resetHostRequests();
    return out;
}

} // namespace lustrane::plugin
