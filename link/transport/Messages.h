/*
 * Fixes the byte layout of the records that the two ends of the link exchange. A sender fills a
 * structure and hands its raw bytes to a channel; the receiver reads the leading int32, the
 * selector, and looks up the handler or checks the answer by it. Records hold no pixels or
 * parameter blocks, just sizes, rectangles, flags and the names of buffers. Fields that an int32
 * or int16 follows are padded out by hand with reserved bytes, and the assertions at the end pin
 * sizes and offsets. A change to a field therefore has to be made in both programs together.
 */
#pragma once

// The records of the host link: a wire format between two separately built
// programs, so every offset below is checked at compile time. Every record is
// a plain structure whose first field is the selector of msgBase.

#include <cstddef>
#include <cstdint>

namespace lustrane::link {

// Upper bound for one record. ProxyBase receives into buffers of this size and asserts at compile
// time that records sent through its templates fit; the largest here, msgImageInfo, takes 576
// bytes.
constexpr std::size_t kMaxRecordSize = 768;
// Part of the wire format: a different value shifts the fields behind each bufferName and fails
// the assertions below, for instance msgSetParameters at 4 + 32 = 36.
constexpr std::size_t kNameFieldSize = 32;

// The numbers are the protocol itself, so an existing one must keep its value and a new record
// needs an unused one. Requests that have a response of their own are followed directly by it, as
// 12 by 13.
enum Selector : std::int32_t {
    selPing = 0,
    selPingResponse = 1,
    selHostInfo = 2,
    selImageInfo = 3,
    selLaminorImageInfo = 4,
    selOK = 5,
    selCancel = 6,
    selShowUI = 7,
    selHideUI = 8,
    selBringToFront = 9,
    selSetParameters = 10,
    selSetParametersResponse = 11,
    selGetParameters = 12,
    selGetParametersResponse = 13,
    selGetParametersSize = 14,
    selGetParametersSizeResponse = 15,
    selReadScaledInputPixels = 16,
    selReadScaledInputPixelsResponse = 17,
    selReadScaledMaskPixels = 18,
    selReadScaledMaskPixelsResponse = 19,
    selWriteOutputPixels = 20,
    selWriteOutputPixelsResponse = 21,
    selSetLaminor = 22,
    selRender = 23,
    selFinishedRendering = 24,
    selExit = 25,
    // The explicit value leaves 26 unassigned; without it this and the later selectors would move
    // down by one and no longer match the peer.
    selSetExitDeadline = 27,
    selGetNewLayerParameters = 28,
    selGetNewLayerParametersResponse = 29,
    selPickColor = 30,
    selConvertColor = 31,
    selConverByteImageColorSpace = 32,
    selConverByteImageColorSpaceResponse = 33,
    selColorCorrect = 34,
    selColorCorrectResponse = 35,
    selProgress = 36,
};

#pragma pack(push, 1)

// Rectangles travel as left, right, top, bottom.
struct WireRect {
    // The order differs from the left, top, right, bottom of a Win32 RECT, so convert field by
    // field; a block copy would exchange right and top.
    std::int32_t left;
    std::int32_t right;
    std::int32_t top;
    std::int32_t bottom;
};

// The view through which a received buffer is first read: handlers get a pointer to it and cast to
// the full record once the selector has told them which one it is.
struct msgBase {
    std::int32_t selector;
};

// The records that are the selector alone.
template <std::int32_t S> struct SelectorOnly {
    std::int32_t selector;
    // A static member takes no room in the record, so the size stays at 4 bytes while templates
    // can still ask the type for its number.
    static constexpr std::int32_t kSelector = S;
    // These records are ready to send once constructed. The other structures have no constructor,
    // so their sender must set selector itself.
    SelectorOnly() { selector = S; }
};
using msgPing = SelectorOnly<selPing>;
using msgOK = SelectorOnly<selOK>;
using msgCancel = SelectorOnly<selCancel>;
using msgShowUI = SelectorOnly<selShowUI>;
using msgHideUI = SelectorOnly<selHideUI>;
using msgBringToFront = SelectorOnly<selBringToFront>;
using msgGetParametersSize = SelectorOnly<selGetParametersSize>;
using msgRender = SelectorOnly<selRender>;
using msgExit = SelectorOnly<selExit>;
using msgGetNewLayerParameters = SelectorOnly<selGetNewLayerParameters>;

// Not a SelectorOnly, so nothing fills in the selector by itself; ClientProxy::onPing assigns it
// before sending.
struct msgPingResponse {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selPingResponse;
};

// An answer of one int32.
template <std::int32_t S> struct ValueResponse {
    std::int32_t selector;
    // sendRequestAwaitResponse compares the received selector with this constant and throws when
    // they differ, so a response type must name its own selector here.
    static constexpr std::int32_t kSelector = S;
    std::int32_t value;
};
using msgSetParametersResponse = ValueResponse<selSetParametersResponse>;
using msgGetParametersResponse = ValueResponse<selGetParametersResponse>;
using msgGetParametersSizeResponse = ValueResponse<selGetParametersSizeResponse>;
using msgReadScaledInputPixelsResponse = ValueResponse<selReadScaledInputPixelsResponse>;
using msgWriteOutputPixelsResponse = ValueResponse<selWriteOutputPixelsResponse>;
using msgConverByteImageColorSpaceResponse = ValueResponse<selConverByteImageColorSpaceResponse>;
using msgColorCorrectResponse = ValueResponse<selColorCorrectResponse>;

// The 30 bytes at 4..33 of msgHostInfo, kept by the application.
struct HostRecord {
    // Offsets in the reserved names count from the start of msgHostInfo, not of this structure:
    // batch is byte 4 there, and reserved5 follows it.
    std::uint8_t batch;
    std::uint8_t reserved5;
    std::uint8_t reserved6;
    std::uint8_t reserved7;
    std::uint8_t canCreateNewLayer;
    std::uint8_t reserved9;
    std::uint8_t canRemoveImages;
    std::uint8_t reserved11;
    std::uint8_t maskIsTransparency;
    std::uint8_t maskFullyOpaque;
    std::uint8_t hasScriptingParameters;
    std::uint8_t smartLayer;
    std::uint8_t playingAction;
    std::uint8_t reserved17;
    // Starts at byte 14 here and so at 4 + 14 = 18 in msgHostInfo; foreground follows at 26. Both
    // are even, as int16 access wants.
    std::int16_t background[4];
    std::int16_t foreground[4];
};

struct msgHostInfo {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selHostInfo;
    HostRecord host;
    // Rounds the record up from 34 to 36 bytes, a multiple of four.
    std::uint8_t reserved34[2];
};

struct msgImageInfo {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selImageInfo;
    std::int32_t imageID;
    std::uint8_t bytesPerChannel;
    std::uint8_t hasMask;
    std::uint8_t hasSelection;
    // Runs from byte 11 to 522, room for 256 UTF-16 units including any terminator. Copy it out
    // with memcpy before treating it as 16-bit text.
    std::uint8_t documentName[512]; // UTF-16 at an odd offset: read bytewise
    // Brings the rectangles to 524, a multiple of four; they then follow at steps of 16 bytes, at
    // 540 and 556.
    std::uint8_t reserved523;
    WireRect imageBounds;
    WireRect documentBounds;
    WireRect maskBounds;
    std::uint8_t mode;
    std::uint8_t colourChannels;
    std::uint8_t hasAlpha;
    std::uint8_t reserved575;
};

// Setting and getting share one layout and differ in the selector alone; the parameters themselves
// are not in the record, which just names the buffer.
template <std::int32_t S> struct ParametersRequest {
    std::int32_t selector;
    char bufferName[kNameFieldSize];
    static constexpr std::int32_t kSelector = S;
};
using msgSetParameters = ParametersRequest<selSetParameters>;
using msgGetParameters = ParametersRequest<selGetParameters>;

// The answer is a separate msgReadScaledInputPixelsResponse with one int32; this record describes
// the wanted rectangle and the layout of the named buffer.
struct msgReadScaledInputPixels {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selReadScaledInputPixels;
    WireRect rect;
    std::int32_t scale;
    std::uint8_t eightBitFromSixteen;
    std::uint8_t reopenBuffer;
    // Fills bytes 26 and 27 so that rowBytes starts at 28.
    std::uint8_t reserved26[2];
    std::int32_t rowBytes;
    std::int32_t bytesPerChannel;
    std::int32_t channels;
    // Three single bytes at 40 to 42 push bufferName to the odd offset 43, which is harmless for
    // char data.
    std::uint8_t destinationMode;
    std::uint8_t destinationColourChannels;
    std::uint8_t destinationAlpha;
    char bufferName[kNameFieldSize];
    // The name ends at byte 74, so this last byte makes up the 76.
    std::uint8_t reserved75;
};

// Close to msgReadScaledInputPixels and equally 76 bytes long, but not interchangeable:
// reopenBuffer is at 22 instead of 25, rowBytes at 24 instead of 28 and bufferName at 44 instead
// of 43.
struct msgReadScaledMaskPixels {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selReadScaledMaskPixels;
    WireRect rect;
    std::uint8_t noMask;
    std::uint8_t reserved21;
    std::uint8_t reopenBuffer;
    std::uint8_t reserved23;
    std::int32_t rowBytes;
    std::int32_t bytesPerChannel;
    std::int32_t channels;
    // Holds bytes 36 to 43, so that the name starts at 44 and ends exactly at the record's end.
    std::uint8_t reserved36[8];
    char bufferName[kNameFieldSize];
};

struct msgReadScaledMaskPixelsResponse {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selReadScaledMaskPixelsResponse;
    std::int32_t value;
    // The reason this answer is not a plain ValueResponse: it needs a flag besides the value,
    // which makes it 12 bytes instead of 8.
    std::uint8_t maskPresent;
    std::uint8_t reserved9[3];
};

struct msgWriteOutputPixels {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selWriteOutputPixels;
    WireRect rect;
    std::int32_t rowBytes;
    std::int32_t bytesPerChannel;
    std::int32_t channels;
    // Mode and colour channel count are int32 here, whereas msgImageInfo and msgColorCorrect carry
    // them as single bytes; assign them by field, never by copying a block.
    std::int32_t mode;
    std::int32_t colourChannels;
    std::uint8_t hasAlpha;
    char bufferName[kNameFieldSize];
    // Follows the name at 41 + 32 = 73; the two reserved bytes then complete 76.
    std::uint8_t recreated;
    std::uint8_t reserved74[2];
};

struct msgSetLaminor {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selSetLaminor;
    std::uint8_t laminor;
    // Pads the one-byte payload to a record of 8 bytes.
    std::uint8_t reserved5[3];
};

struct msgFinishedRendering {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selFinishedRendering;
    // An int32 like imageID in msgImageInfo, so the value can be passed between the two records
    // unchanged.
    std::int32_t imageID;
    std::int32_t result;
};

struct msgSetExitDeadline {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selSetExitDeadline;
    // Counted in seconds, unlike the waits in ProxyBase, which are in milliseconds.
    std::int32_t seconds;
};

struct msgGetNewLayerParametersResponse {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selGetNewLayerParametersResponse;
    // Written as a literal 32, so this field and pluginID do not follow a change of
    // kNameFieldSize.
    char layerName[32];
    char pluginID[32];
    std::uint8_t modeNot2;
    std::uint8_t mode3;
    std::uint8_t mode4;
    // Starts at the odd offset 71 and ends at 200; the three reserved bytes then bring the record
    // to 204.
    std::uint8_t title[130];
    std::uint8_t reserved201[3];
};

// Has no response selector of its own in the enumeration, and carries a status field next to the
// colour; the same holds for msgConvertColor.
struct msgPickColor {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selPickColor;
    std::uint8_t colourSpace;
    std::uint8_t reserved5;
    // Four 16-bit values whatever the colour space; reserved5 puts them at the even offset 6, and
    // reserved14 puts status at 16.
    std::int16_t components[4];
    std::uint8_t reserved14[2];
    std::int32_t status;
};

struct msgConvertColor {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selConvertColor;
    std::uint8_t sourceSpace;
    std::uint8_t reserved5;
    std::int16_t components[4];
    std::uint8_t reserved14[2];
    std::int32_t status;
    // Placed after status, so the first 20 bytes have the same layout as msgPickColor.
    std::uint8_t targetSpace;
    std::uint8_t reserved21[3];
};

struct msgConverByteImageColorSpace {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selConverByteImageColorSpace;
    WireRect bounds;
    std::int32_t rowBytes;
    std::int32_t bytesPerChannel;
    std::int32_t channels;
    std::uint8_t reserved32[4];
    // Source and target are described by two matching triples, at 36 to 38 and 39 to 41; the name
    // follows at 42.
    std::uint8_t sourceMode;
    std::uint8_t sourceColourChannels;
    std::uint8_t sourceAlpha;
    std::uint8_t targetMode;
    std::uint8_t targetColourChannels;
    std::uint8_t targetAlpha;
    char bufferName[kNameFieldSize];
    std::uint8_t reserved74[2];
};

// The one record with two buffer names, output first and input second, each with its own recreated
// flag. The flags sit together between the names, so inRecreated comes before the name it belongs
// to.
struct msgColorCorrect {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selColorCorrect;
    WireRect rect;
    std::int32_t rowBytes;
    std::int32_t bytesPerChannel;
    std::int32_t channels;
    // Stands apart from channels and bytesPerChannel, so a pixel's size is stated rather than
    // derived from them.
    std::int32_t bytesPerPixel;
    std::uint8_t mode;
    std::uint8_t colourChannels;
    std::uint8_t hasAlpha;
    char outBufferName[kNameFieldSize];
    std::uint8_t outRecreated;
    std::uint8_t inRecreated;
    std::uint8_t writeBackInPlace;
    char inBufferName[kNameFieldSize];
    // The second name covers bytes 74 to 105, and these two make 108.
    std::uint8_t reserved106[2];
};

struct msgProgress {
    std::int32_t selector;
    static constexpr std::int32_t kSelector = selProgress;
    std::int32_t done;
    std::int32_t total;
    // Kept as part of the format: the record is 16 bytes although the two counters end at 12.
    std::uint8_t reserved12[4];
};

#pragma pack(pop)

// An assertion that fails here means the peer would read fields from the wrong bytes; restore the
// layout rather than adjust the number.
static_assert(sizeof(WireRect) == 16);
static_assert(sizeof(msgPing) == 4 && sizeof(msgExit) == 4 && sizeof(msgPingResponse) == 4);
static_assert(sizeof(msgGetParametersResponse) == 8);
static_assert(sizeof(HostRecord) == 30 && sizeof(msgHostInfo) == 36);
static_assert(offsetof(msgHostInfo, host) == 4 && offsetof(HostRecord, background) == 14);
// The sum behind it: 4 + 4 + 3 flag bytes = 11, then 512 of name and 1 reserved = 524, then three
// rectangles of 16 = 572, then 4 single bytes = 576.
static_assert(sizeof(msgImageInfo) == 576 && offsetof(msgImageInfo, documentName) == 11 &&
              offsetof(msgImageInfo, imageBounds) == 524 && offsetof(msgImageInfo, documentBounds) == 540 &&
              offsetof(msgImageInfo, maskBounds) == 556 && offsetof(msgImageInfo, mode) == 572);
static_assert(sizeof(msgSetParameters) == 36 && offsetof(msgSetParameters, bufferName) == 4);
static_assert(sizeof(msgReadScaledInputPixels) == 76 && offsetof(msgReadScaledInputPixels, scale) == 20 &&
              offsetof(msgReadScaledInputPixels, rowBytes) == 28 &&
              offsetof(msgReadScaledInputPixels, destinationMode) == 40 &&
              offsetof(msgReadScaledInputPixels, bufferName) == 43);
static_assert(sizeof(msgReadScaledMaskPixels) == 76 && offsetof(msgReadScaledMaskPixels, noMask) == 20 &&
              offsetof(msgReadScaledMaskPixels, reopenBuffer) == 22 &&
              offsetof(msgReadScaledMaskPixels, rowBytes) == 24 &&
              offsetof(msgReadScaledMaskPixels, bufferName) == 44);
static_assert(sizeof(msgReadScaledMaskPixelsResponse) == 12);
static_assert(sizeof(msgWriteOutputPixels) == 76 && offsetof(msgWriteOutputPixels, rowBytes) == 20 &&
              offsetof(msgWriteOutputPixels, hasAlpha) == 40 &&
              offsetof(msgWriteOutputPixels, bufferName) == 41 &&
              offsetof(msgWriteOutputPixels, recreated) == 73);
static_assert(sizeof(msgSetLaminor) == 8 && sizeof(msgFinishedRendering) == 12 &&
              sizeof(msgSetExitDeadline) == 8);
static_assert(sizeof(msgGetNewLayerParametersResponse) == 204 &&
              offsetof(msgGetNewLayerParametersResponse, pluginID) == 36 &&
              offsetof(msgGetNewLayerParametersResponse, modeNot2) == 68 &&
              offsetof(msgGetNewLayerParametersResponse, title) == 71);
static_assert(sizeof(msgPickColor) == 20 && offsetof(msgPickColor, status) == 16);
static_assert(sizeof(msgConvertColor) == 24 && offsetof(msgConvertColor, components) == 6 &&
              offsetof(msgConvertColor, targetSpace) == 20);
static_assert(sizeof(msgConverByteImageColorSpace) == 76 &&
              offsetof(msgConverByteImageColorSpace, sourceMode) == 36 &&
              offsetof(msgConverByteImageColorSpace, bufferName) == 42);
// Here 4 + 16 + four int32 = 36, three bytes lead to 39, the first name to 71, three flags to 74,
// and the second name with two reserved bytes to 108.
static_assert(sizeof(msgColorCorrect) == 108 && offsetof(msgColorCorrect, mode) == 36 &&
              offsetof(msgColorCorrect, outBufferName) == 39 &&
              offsetof(msgColorCorrect, outRecreated) == 71 && offsetof(msgColorCorrect, inBufferName) == 74);
static_assert(sizeof(msgProgress) == 16);

} // namespace lustrane::link
