/*
 * Lays out in memory what the host and the plug-in pass each other: plain structs, tables of
 * function pointers and the codes that select among them. The host calls the one exported function
 * with a selector and a FilterRecord, and the plug-in reaches everything else through that record:
 * pixels, callbacks, properties and, through sSPBasic, suites fetched by name and version. Both
 * sides must agree on the width and order of the fields, so reordering or resizing one makes the
 * other side read the wrong bytes. Nothing is executed here except the compile-time packing of
 * four-character codes.
 */
#pragma once

// The host interface as the plug-in uses it: the filter record, the callback
// tables and the suites, written here from what the plug-in calls. A host that
// loads lustrane7-plugin.so fills these and calls LustraneEntryPoint.

#include <cstddef>
#include <cstdint>

namespace lustrane::hostapi {

using OSType = std::uint32_t;
using OSErr = std::int16_t;
using SPErr = std::int32_t;
using Fixed = std::int32_t;
using Handle = char**;

// Packs the first character into the top byte, so "TEXT" gives 0x54455854 whatever the machine's
// byte order. The array of five takes four characters and the terminator, so a literal of another
// length does not compile. The casts to uint8_t keep a character above 0x7F from being
// sign-extended over the bytes before it.
constexpr OSType fourCharCode(const char (&s)[5]) {
    return (OSType(std::uint8_t(s[0])) << 24) | (OSType(std::uint8_t(s[1])) << 16) |
           (OSType(std::uint8_t(s[2])) << 8) | OSType(std::uint8_t(s[3]));
}

enum FilterSelector : std::int16_t {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

constexpr OSErr noErr = 0;
constexpr OSErr userCanceledErr = -128;
constexpr OSErr memFullErr = -108;
constexpr std::int32_t hostOutOfMemory = -12100;

// The parity of a value does not tell whether there is a selection: 2, 5 and 7 have one, 1, 4 and
// 6 have none, and 3 stands outside the pairs. Test the names, not the numbers.
enum FilterCase : std::int16_t {
    filterCaseFlatImageNoSelection = 1,
    filterCaseFlatImageWithSelection = 2,
    filterCaseFloatingSelection = 3,
    filterCaseEditableTransparencyNoSelection = 4,
    filterCaseEditableTransparencyWithSelection = 5,
    filterCaseProtectedTransparencyNoSelection = 6,
    filterCaseProtectedTransparencyWithSelection = 7,
};

// The distance between a mode and its deeper form is not constant: gray goes from 1 to 10, RGB
// from 3 to 11, CMYK from 4 to 12. Converting between them needs a switch rather than an added
// offset.
enum ImageMode : std::int16_t {
    plugInModeGrayScale = 1,
    plugInModeRGBColor = 3,
    plugInModeCMYKColor = 4,
    plugInModeGray16 = 10,
    plugInModeRGB48 = 11,
    plugInModeCMYK64 = 12,
};

// The value 0 means no dialog, so a zero-filled PIDescriptorParameters asks for none.
enum PlayInfo : std::int16_t { plugInDialogDontDisplay = 0, plugInDialogDisplay = 1, plugInDialogSilent = 2 };

// Host order: top, left, bottom, right.
struct Rect16 {
    std::int16_t top, left, bottom, right;
};
struct VRect {
    std::int32_t top, left, bottom, right;
};
// Vertical comes first here and in VPoint: an image 640 wide and 480 high is {480, 640}.
struct Point16 {
    std::int16_t v, h;
};
struct VPoint {
    std::int32_t v, h;
};
struct RGBColor {
    std::uint16_t red, green, blue;
};

// A Handle points to a pointer, which lets the block move while the handle stays the same. Take
// the address from lockProc and drop it at unlockProc; after setSizeProc an older address may no
// longer hold.
struct HandleProcs {
    std::int16_t version;
    std::int16_t numProcs;
    Handle (*newProc)(std::int32_t size);
    void (*disposeProc)(Handle h);
    std::int32_t (*getSizeProc)(Handle h);
    OSErr (*setSizeProc)(Handle h, std::int32_t size);
    char* (*lockProc)(Handle h, std::uint8_t moveHigh);
    void (*unlockProc)(Handle h);
};

constexpr OSType kPhotoshopSignature = fourCharCode("8BIM");
constexpr OSType propPlayingAction = fourCharCode("plip");
constexpr OSType propInSmartLayer = fourCharCode("liss");
constexpr OSType propUnicodeName = fourCharCode("unnm");
constexpr OSType propWatchSuspension = fourCharCode("wtch");

// A property comes back through one of two outputs, an integer in simpleProperty or a block in
// complexProperty, so the caller has to know which kind the key has.
struct PropertyProcs {
    std::int16_t version;
    std::int16_t numProcs;
    OSErr (*getPropertyProc)(OSType signature, OSType key, std::int32_t index, std::intptr_t* simpleProperty,
                             Handle* complexProperty);
    OSErr (*setPropertyProc)(OSType signature, OSType key, std::int32_t index, std::intptr_t simpleProperty,
                             Handle complexProperty);
};

// Repeats the sizes and rectangles of FilterRecord in 32 bits, since the 16-bit ones end at 32767.
// floatCoord32 alone has no 16-bit counterpart in the record.
struct BigDocumentStruct {
    std::int32_t PluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VPoint floatCoord32;
    VPoint wholeSize32;
};

// The descriptor is held as a Handle; HandleToDescriptor and AsHandle of PSActionDescriptorProcs
// convert between this form and the one whose keys can be read.
struct PIDescriptorParameters {
    std::int16_t descriptorID;
    std::int16_t playInfo;
    std::int16_t recordInfo;
    Handle descriptor;
};

// Pixels handed to displayPixels (the host draws them on a device).
struct PSPixelMap {
    // Three strides describe both layouts. Interleaved 8-bit RGB has colBytes 3 and planeBytes 1;
    // planar data has colBytes 1 and planeBytes equal to the size of a whole plane.
    std::int32_t version;
    VRect bounds;
    std::int32_t imageMode;
    std::int32_t rowBytes;
    std::int32_t colBytes;
    std::int32_t planeBytes;
    void* baseAddr;
};

// Colour services: one call, a request record in and out.
enum ColorServicesSelector : std::int16_t {
    plugIncolorServicesChooseColor = 0,
    plugIncolorServicesConvertColor = 1
};
// One colorComponents array serves the request and the answer, so a caller that still needs the
// source colour copies it before the call.
struct ColorServicesInfo {
    std::int32_t infoSize;
    std::int16_t selector;
    std::int16_t sourceSpace;
    std::int16_t resultSpace;
    std::uint8_t resultGamutBit;
    std::uint8_t resultInGamut;
    std::int16_t colorComponents[4];
    const char* pickerPrompt;
};

using SPBasicAcquire = SPErr (*)(const char* name, std::int32_t version, const void** suite);
using SPBasicRelease = SPErr (*)(const char* name, std::int32_t version);
// AcquireSuite hands back an untyped pointer. Name and version together decide which table it is,
// and a cast to another table's type would call through the wrong slots. Release with the same
// name and version.
struct SPBasicSuite {
    SPBasicAcquire AcquireSuite;
    SPBasicRelease ReleaseSuite;
};

// Opaque host objects.
struct OpaqueDescriptor;
// Declared without a body, so ASZString and PIActionDescriptor are distinct pointer types that the
// compiler will not mix up and that cannot be dereferenced here.
struct OpaqueZString;
using PIActionDescriptor = OpaqueDescriptor*;
using ASZString = OpaqueZString*;
using DescriptorTypeID = std::uint32_t;
using DescriptorKeyID = std::uint32_t;

constexpr const char* kPSActionDescriptorSuite = "Lustrane Host Action Descriptor";
constexpr std::int32_t kPSActionDescriptorSuiteVersion = 2;
constexpr const char* kASZStringSuite = "Lustrane Host ZString";
constexpr std::int32_t kASZStringSuiteVersion = 1;
constexpr const char* kPSHandleSuite = "Lustrane Host Handle";
constexpr std::int32_t kPSHandleSuiteVersion = 2;
constexpr const char* kPSUIHooksSuite = "Lustrane Host UI Hooks";
constexpr std::int32_t kPSUIHooksSuiteVersion = 1;
constexpr const char* kPSColorSpaceSuite = "Lustrane Host ColorSpace";
constexpr std::int32_t kPSColorSpaceSuiteVersion = 1;
constexpr const char* kASZStringIDSuite = "Lustrane Host String ID";
constexpr std::int32_t kASZStringIDSuiteVersion = 1;

constexpr DescriptorTypeID typeChar = fourCharCode("TEXT");
constexpr DescriptorTypeID typeInteger = fourCharCode("long");
constexpr DescriptorTypeID typeFloat = fourCharCode("doub");
constexpr DescriptorTypeID typeBoolean = fourCharCode("bool");

// The order of the slots is the contract, so a new function cannot go in the middle. Keys are
// walked with GetCount and then GetKey by index. Text can be put as a C string or a ZString, but
// is read back only as a ZString.
struct PSActionDescriptorProcs {
    SPErr (*Make)(PIActionDescriptor* descriptor);
    SPErr (*Free)(PIActionDescriptor descriptor);
    SPErr (*HandleToDescriptor)(Handle handle, PIActionDescriptor* descriptor);
    SPErr (*AsHandle)(PIActionDescriptor descriptor, Handle* handle);
    SPErr (*GetCount)(PIActionDescriptor descriptor, std::uint32_t* count);
    SPErr (*GetKey)(PIActionDescriptor descriptor, std::uint32_t index, DescriptorKeyID* key);
    SPErr (*HasKey)(PIActionDescriptor descriptor, DescriptorKeyID key, std::uint8_t* hasKey);
    SPErr (*GetType)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID* type);
    SPErr (*PutInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, std::int32_t value);
    SPErr (*PutFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, double value);
    SPErr (*PutBoolean)(PIActionDescriptor descriptor, DescriptorKeyID key, std::uint8_t value);
    SPErr (*PutString)(PIActionDescriptor descriptor, DescriptorKeyID key, const char* cstr);
    SPErr (*PutZString)(PIActionDescriptor descriptor, DescriptorKeyID key, ASZString zstring);
    SPErr (*GetInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, std::int32_t* value);
    SPErr (*GetFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, double* value);
    SPErr (*GetBoolean)(PIActionDescriptor descriptor, DescriptorKeyID key, std::uint8_t* value);
    SPErr (*GetZString)(PIActionDescriptor descriptor, DescriptorKeyID key, ASZString* zstring);
};

// Lengths count 16-bit units, so a character outside the basic plane counts as two. Ask for the
// length first to size the buffer for AsUnicodeCString.
struct ASZStringSuite {
    SPErr (*MakeFromUnicode)(const std::uint16_t* text, std::size_t length, ASZString* zstring);
    SPErr (*LengthAsUnicodeCString)(ASZString zstring, std::size_t* length);
    SPErr (*AsUnicodeCString)(ASZString zstring, std::uint16_t* buffer, std::size_t size,
                              std::uint8_t checkSize);
    SPErr (*Release)(ASZString zstring);
};

struct PSHandleSuite {
    Handle (*New)(std::int32_t size);
    void (*Dispose)(Handle h);
};

// The third operation turns a name into a type ID; 0 when unknown.
struct ASZStringIDSuite {
    SPErr (*MakeStringID)(const char* name, DescriptorTypeID* id);
    SPErr (*GetString)(DescriptorTypeID id, char* buffer, std::int32_t size);
    SPErr (*GetTypeID)(const char* name, DescriptorTypeID* id);
};

// The window is held as an integer, which spares this header the window system's own types.
struct PlatformData {
    std::intptr_t hwnd;
};

struct FilterRecord {
    std::int32_t serialNumber;
    std::uint8_t (*abortProc)();
    void (*progressProc)(std::int32_t done, std::int32_t total);
    Handle parameters;
    Point16 imageSize;
    std::int16_t planes;
    Rect16 filterRect;
    RGBColor background;
    RGBColor foreground;
    std::int32_t maxSpace;
    std::int32_t bufferSpace;
    Rect16 inRect;
    std::int16_t inLoPlane;
    std::int16_t inHiPlane;
    Rect16 outRect;
    std::int16_t outLoPlane;
    std::int16_t outHiPlane;
    void* inData;
    std::int32_t inRowBytes;
    void* outData;
    std::int32_t outRowBytes;
    std::uint8_t isFloating;
    std::uint8_t haveMask;
    std::uint8_t autoMask;
    Rect16 maskRect;
    void* maskData;
    std::int32_t maskRowBytes;
    std::int16_t imageMode;
    // Rates are 16.16 fixed point: 1.0 is 65536 and 0.5 is 32768.
    Fixed inputRate;
    Fixed maskRate;
    Point16 wholeSize;
    PlatformData* platformData;
    void* bufferProcs;
    OSErr (*displayPixels)(const PSPixelMap* source, const VRect* srcRect, std::int32_t dstRow,
                           std::int32_t dstCol, void* platformContext);
    HandleProcs* handleProcs;
    OSErr (*advanceState)();
    OSErr (*colorServices)(ColorServicesInfo* info);
    std::int16_t inLayerPlanes;
    std::int16_t inTransparencyMask;
    std::int16_t inLayerMasks;
    std::int16_t inInvertedLayerMasks;
    std::int16_t inNonLayerPlanes;
    std::int16_t outLayerPlanes;
    std::int16_t outTransparencyMask;
    std::int16_t outLayerMasks;
    std::int16_t outInvertedLayerMasks;
    std::int16_t outNonLayerPlanes;
    std::int32_t inColumnBytes;
    std::int32_t inPlaneBytes;
    std::int32_t outColumnBytes;
    std::int32_t outPlaneBytes;
    PIDescriptorParameters* descriptorParameters;
    PropertyProcs* propertyProcs;
    SPBasicSuite* sSPBasic;
    std::int32_t depth;
    std::int16_t filterCase;
    BigDocumentStruct* bigDocumentData;
    // A message box of the host: text and caption; null when the host has none.
    void (*messageProc)(const char* text, const char* caption);
    // The editor's name as its users know it ("GIMP"), UTF-8; null when the host gives none.
    const char* hostName;
};

} // namespace lustrane::hostapi

// C linkage keeps the symbol unmangled, so a host can look it up by name in the loaded library.
// The function returns nothing; the outcome goes through result, which is 16 bits wide. The slot
// behind data is wide enough for a pointer.
extern "C" void LustraneEntryPoint(std::int16_t selector, lustrane::hostapi::FilterRecord* record,
                                   std::intptr_t* data, std::int16_t* result);
