/*
 * Provides the proc tables that the plug-in calls back into, and the plain helpers that host code
 * uses on the same data. Descriptors and ZStrings cross the interface as opaque pointers to heap
 * objects, which the receiver gives back through dFree and zRelease; a handle is a malloc block
 * given back through disposeHandle. A descriptor travels in a handle as the bytes of
 * serialiseDescriptor, and deserialiseDescriptor makes entries of them again. getProperty, sType
 * and acquire read the one shared HostSettings at each call, so a host fills it before the plug-in
 * asks.
 */
#include "hosts/common/HostSuites.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace lustrane::hosts {

namespace {

// A handle is the address of the block's pointer; the size follows it.
struct HandleBlock {
    // Has to stay the first member: newHandle gives out its address, and the other handle
    // functions cast that address back to the whole block.
    char* data;
    std::int32_t size;
};

void hDispose(Handle h) {
    disposeHandle(h);
}
// The handle keeps its value while the data may move, so a pointer taken from hLock earlier is
// stale after a resize. Bytes gained by growing are not zeroed, unlike those of newHandle. Size 0
// still keeps one byte, because realloc to 0 may free the block and return null.
OSErr hSetSize(Handle h, std::int32_t size) {
    auto* b = reinterpret_cast<HandleBlock*>(h);
    char* grown = static_cast<char*>(std::realloc(b->data, std::size_t(size > 0 ? size : 1)));
    // The old data and size are still in place here, so the handle stays usable after the failure.
    if (!grown)
        return memFullErr;
    b->data = grown;
    b->size = size;
    return noErr;
}
// Blocks move in hSetSize and not on their own, so locking needs no count: the current data
// pointer is the answer, and hUnlock has nothing to undo.
char* hLock(Handle h, std::uint8_t) {
    return *h;
}
void hUnlock(Handle) {}

// Plain values go out through simple and the document name through complex. A known key asked for
// with the wrong pointer null falls through to -1, like an unknown key.
OSErr getProperty(OSType signature, OSType key, std::int32_t, std::intptr_t* simple, Handle* complex) {
    if (signature != kPhotoshopSignature)
        return -1;
    HostSettings& s = hostSettings();
    if (key == propPlayingAction && simple) {
        *simple = s.playingAction;
        return noErr;
    }
    if (key == propInSmartLayer && simple) {
        *simple = s.smartLayer;
        return noErr;
    }
    if (key == propWatchSuspension && simple) {
        *simple = s.watchSuspension;
        return noErr;
    }
    if (key == propUnicodeName && complex) {
        // One zero unit more than the name holds, as its terminator: "testhost" has 8 units, so
        // the handle gets 18 bytes, of which 16 are copied. The caller receives the handle and
        // nothing here keeps it.
        std::vector<std::uint8_t> bytes((s.documentName.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), s.documentName.data(), s.documentName.size() * 2);
        *complex = handleFrom(bytes);
        return noErr;
    }
    return -1;
}

OSErr setProperty(OSType signature, OSType key, std::int32_t, std::intptr_t simple, Handle) {
    if (signature == kPhotoshopSignature && key == propWatchSuspension) {
        hostSettings().watchSuspension = simple;
        return noErr;
    }
    return -1;
}

// Entries keep the order of insertion, which is what dKey's index refers to. find is a linear
// search that returns the first match; its pointer holds until put appends an entry and the vector
// may move.
struct Descriptor {
    DescriptorEntries entries;
    DescriptorValue* find(DescriptorKeyID key) {
        for (auto& e : entries)
            if (e.first == key)
                return &e.second;
        return nullptr;
    }
    // Replaces a value in place, type included, so the key keeps its index and put adds no second
    // entry for it.
    void put(DescriptorKeyID key, const DescriptorValue& v) {
        if (DescriptorValue* old = find(key))
            *old = v;
        else
            entries.emplace_back(key, v);
    }
};
struct ZString {
    std::u16string text;
};

Descriptor* D(PIActionDescriptor d) {
    return reinterpret_cast<Descriptor*>(d);
}

SPErr dMake(PIActionDescriptor* d) {
    *d = reinterpret_cast<PIActionDescriptor>(new Descriptor);
    return 0;
}
SPErr dFree(PIActionDescriptor d) {
    delete D(d);
    return 0;
}
// A null handle, or bytes without the right header, still succeeds and gives an empty descriptor.
SPErr dFromHandle(Handle h, PIActionDescriptor* d) {
    auto* n = new Descriptor;
    n->entries = deserialiseDescriptor(handleBytes(h));
    *d = reinterpret_cast<PIActionDescriptor>(n);
    return 0;
}
SPErr dAsHandle(PIActionDescriptor d, Handle* h) {
    *h = handleFrom(serialiseDescriptor(D(d)->entries));
    return 0;
}
SPErr dCount(PIActionDescriptor d, std::uint32_t* n) {
    *n = std::uint32_t(D(d)->entries.size());
    return 0;
}
// Meant to be walked with i from 0 to dCount - 1.
SPErr dKey(PIActionDescriptor d, std::uint32_t i, DescriptorKeyID* key) {
    if (i >= D(d)->entries.size())
        return -1;
    *key = D(d)->entries[i].first;
    return 0;
}
SPErr dHas(PIActionDescriptor d, DescriptorKeyID key, std::uint8_t* has) {
    *has = D(d)->find(key) != nullptr;
    return 0;
}
SPErr dType(PIActionDescriptor d, DescriptorKeyID key, DescriptorTypeID* type) {
    const DescriptorValue* v = D(d)->find(key);
    if (!v)
        return -1;
    *type = v->type;
    return 0;
}
SPErr dPutInteger(PIActionDescriptor d, DescriptorKeyID key, std::int32_t value) {
    DescriptorValue v;
    v.type = typeInteger;
    v.integer = value;
    D(d)->put(key, v);
    return 0;
}
SPErr dPutFloat(PIActionDescriptor d, DescriptorKeyID key, double value) {
    DescriptorValue v;
    v.type = typeFloat;
    v.number = value;
    D(d)->put(key, v);
    return 0;
}
SPErr dPutBoolean(PIActionDescriptor d, DescriptorKeyID key, std::uint8_t value) {
    DescriptorValue v;
    v.type = typeBoolean;
    v.boolean = value != 0;
    D(d)->put(key, v);
    return 0;
}
SPErr dPutString(PIActionDescriptor d, DescriptorKeyID key, const char* text) {
    DescriptorValue v;
    v.type = typeChar;
    // The step through uint8_t keeps bytes above 127 from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (const char* c = text; *c; ++c)
        v.text += char16_t(std::uint8_t(*c));
    D(d)->put(key, v);
    return 0;
}
SPErr dPutZString(PIActionDescriptor d, DescriptorKeyID key, ASZString z) {
    DescriptorValue v;
    v.type = typeChar;
    // Copies the text, so the caller still owns z and may release it straight away.
    v.text = reinterpret_cast<ZString*>(z)->text;
    D(d)->put(key, v);
    return 0;
}
// The typed getters share this. The stored type has to match exactly and nothing is converted:
// reading an integer entry with dGetFloat gives -1 and leaves *out untouched.
template <class T, class F>
SPErr getValue(PIActionDescriptor d, DescriptorKeyID key, DescriptorTypeID type, T* out, F f) {
    const DescriptorValue* v = D(d)->find(key);
    if (!v || v->type != type)
        return -1;
    *out = f(*v);
    return 0;
}
SPErr dGetInteger(PIActionDescriptor d, DescriptorKeyID key, std::int32_t* out) {
    return getValue(d, key, typeInteger, out, [](const DescriptorValue& v) { return v.integer; });
}
SPErr dGetFloat(PIActionDescriptor d, DescriptorKeyID key, double* out) {
    return getValue(d, key, typeFloat, out, [](const DescriptorValue& v) { return v.number; });
}
SPErr dGetBoolean(PIActionDescriptor d, DescriptorKeyID key, std::uint8_t* out) {
    return getValue(d, key, typeBoolean, out,
                    [](const DescriptorValue& v) { return std::uint8_t(v.boolean); });
}
// Makes a new ZString at each call, which the caller releases through zRelease.
SPErr dGetZString(PIActionDescriptor d, DescriptorKeyID key, ASZString* out) {
    return getValue(d, key, typeChar, out, [](const DescriptorValue& v) {
        return reinterpret_cast<ASZString>(new ZString{v.text});
    });
}

// Filled by position, so the order has to follow the members of PSActionDescriptorProcs.
PSActionDescriptorProcs gDescriptorSuite = {dMake,       dFree,      dFromHandle, dAsHandle,   dCount,
                                            dKey,        dHas,       dType,       dPutInteger, dPutFloat,
                                            dPutBoolean, dPutString, dPutZString, dGetInteger, dGetFloat,
                                            dGetBoolean, dGetZString};

// Stops at length or at the first zero unit, whichever comes first: length 10 with a zero at index
// 4 gives 4 units.
SPErr zMake(const std::uint16_t* text, std::size_t length, ASZString* out) {
    auto* z = new ZString;
    for (std::size_t i = 0; i < length && text[i] != 0; ++i)
        z->text += char16_t(text[i]);
    *out = reinterpret_cast<ASZString>(z);
    return 0;
}
// Counts the terminating zero, so the answer is the buffer size that zAsUnicode needs for the
// whole text: 4 for "abc".
SPErr zLength(ASZString z, std::size_t* length) {
    *length = reinterpret_cast<ZString*>(z)->text.size() + 1;
    return 0;
}
// size counts UTF-16 units, not bytes, and includes the terminator. A longer text is cut and still
// succeeds: size 4 takes "abc" out of "abcdef" and ends it with a zero.
SPErr zAsUnicode(ASZString z, std::uint16_t* buffer, std::size_t size, std::uint8_t) {
    const std::u16string& t = reinterpret_cast<ZString*>(z)->text;
    // Without this, size - 1 would wrap round to a huge count.
    if (size == 0)
        return -1;
    const std::size_t n = std::min(size - 1, t.size());
    std::memcpy(buffer, t.data(), n * 2);
    buffer[n] = 0;
    return 0;
}
SPErr zRelease(ASZString z) {
    delete reinterpret_cast<ZString*>(z);
    return 0;
}
ASZStringSuite gZStringSuite = {zMake, zLength, zAsUnicode, zRelease};

void handleDispose(Handle h) {
    disposeHandle(h);
}
PSHandleSuite gHandleSuite = {newHandle, handleDispose};

SPErr sMake(const char*, DescriptorTypeID* id) {
    *id = 0;
    return -1;
}
SPErr sGet(DescriptorTypeID, char*, std::int32_t) {
    return -1;
}
// An unknown name also returns 0; the caller tells it by the ID being 0. Known names hash into
// 0x10000 to 0x1FFFE, the same ID for the same name throughout the run.
SPErr sType(const char* name, DescriptorTypeID* id) {
    const auto& known = hostSettings().knownStringIDs;
    *id = known.count(name) ? DescriptorTypeID(0x10000 + std::hash<std::string>()(name) % 0xFFFF) : 0;
    return 0;
}
ASZStringIDSuite gStringIDSuite = {sMake, sGet, sType};

// Gives acquire a non-null address for the UI hooks and colour space suites. They count as
// present, but no proc table lies behind the pointer.
const int kOpaqueSuite = 0;

// Looks the suite up by name and ignores the version asked for. With offerSuites off, each request
// fails and *suite is null.
SPErr acquire(const char* name, std::int32_t, const void** suite) {
    HostSettings& s = hostSettings();
    *suite = nullptr;
    if (!s.offerSuites)
        return -1;
    const std::string n = name;
    if (n == kPSActionDescriptorSuite)
        *suite = &gDescriptorSuite;
    else if (n == kASZStringSuite)
        *suite = &gZStringSuite;
    else if (n == kPSHandleSuite)
        *suite = &gHandleSuite;
    else if (n == kASZStringIDSuite)
        *suite = &gStringIDSuite;
    else if (n == kPSUIHooksSuite || n == kPSColorSpaceSuite)
        *suite = &kOpaqueSuite;
    // Counted on success alone, so acquired returns to its starting value when each suite obtained
    // is released once.
    if (*suite)
        ++s.acquired;
    return *suite ? 0 : -1;
}
SPErr release(const char*, std::int32_t) {
    --hostSettings().acquired;
    return 0;
}

// Appends the value as it lies in memory, so the byte form has the machine's own byte order.
void putBytes(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

} // namespace

HandleProcs gHandleProcs = {2, 6, newHandle, hDispose, handleSize, hSetSize, hLock, hUnlock};
PropertyProcs gPropertyProcs = {1, 2, getProperty, setProperty};
SPBasicSuite gBasicSuite = {acquire, release};

HostSettings& hostSettings() {
    static HostSettings s;
    return s;
}

// Block and data are separate allocations, so hSetSize can move the data while the handle stays
// the same. The data starts zeroed, and size 0 gets one real byte so that *h can point somewhere
// while the recorded size stays 0.
Handle newHandle(std::int32_t size) {
    auto* b = static_cast<HandleBlock*>(std::malloc(sizeof(HandleBlock)));
    b->data = static_cast<char*>(std::calloc(std::size_t(size > 0 ? size : 1), 1));
    b->size = size;
    return &b->data;
}

void disposeHandle(Handle h) {
    if (!h)
        return;
    auto* b = reinterpret_cast<HandleBlock*>(h);
    std::free(b->data);
    std::free(b);
}

std::int32_t handleSize(Handle h) {
    return h ? reinterpret_cast<HandleBlock*>(h)->size : 0;
}

std::vector<std::uint8_t> handleBytes(Handle h) {
    if (!h || !*h)
        return {};
    return std::vector<std::uint8_t>(*h, *h + handleSize(h));
}

Handle handleFrom(const std::vector<std::uint8_t>& bytes) {
    Handle h = newHandle(std::int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// "LHD1", count, then per entry key, type and the value (text: unit count and units).
std::vector<std::uint8_t> serialiseDescriptor(const DescriptorEntries& entries) {
    // The count follows at byte 4 and the entries start at byte 8, where deserialiseDescriptor
    // begins. One integer entry makes 8 + 4 + 4 + 4 = 20 bytes in all.
    std::vector<std::uint8_t> out = {'L', 'H', 'D', '1'};
    const std::uint32_t count = std::uint32_t(entries.size());
    putBytes(out, &count, 4);
    for (const auto& [key, v] : entries) {
        putBytes(out, &key, 4);
        putBytes(out, &v.type, 4);
        if (v.type == typeChar) {
            const std::uint32_t n = std::uint32_t(v.text.size());
            putBytes(out, &n, 4);
            putBytes(out, v.text.data(), n * 2);
        } else if (v.type == typeInteger) {
            putBytes(out, &v.integer, 4);
        } else if (v.type == typeFloat) {
            putBytes(out, &v.number, 8);
        } else {
            // A type other than the three above is written as a single byte. The reader has the
            // same last branch, so a new type needs its own branch in both functions, or the
            // entries after it are read from the wrong place.
            const std::uint8_t b = v.boolean;
            putBytes(out, &b, 1);
        }
    }
    return out;
}

// A wrong header gives no entries. Data that ends early gives the entries that were complete
// before that point.
DescriptorEntries deserialiseDescriptor(const std::vector<std::uint8_t>& bytes) {
    DescriptorEntries out;
    std::size_t at = 8;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "LHD1", 4) != 0)
        return out;
    std::uint32_t count;
    std::memcpy(&count, bytes.data() + 4, 4);
    // Reads n bytes or none: when too few are left, neither the target nor the position changes.
    auto take = [&](void* p, std::size_t n) {
        if (at + n > bytes.size())
            return false;
        std::memcpy(p, bytes.data() + at, n);
        at += n;
        return true;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        DescriptorKeyID key;
        DescriptorValue v;
        if (!take(&key, 4) || !take(&v.type, 4))
            break;
        bool ok = true;
        if (v.type == typeChar) {
            std::uint32_t n = 0;
            // Checked before the resize, so a damaged count cannot ask for more memory than the
            // data could fill: with 10 bytes left, n may be 5 at most.
            ok = take(&n, 4) && n <= (bytes.size() - at) / 2;
            if (ok) {
                v.text.resize(n);
                ok = take(v.text.data(), n * 2);
            }
        } else if (v.type == typeInteger) {
            ok = take(&v.integer, 4);
        } else if (v.type == typeFloat) {
            ok = take(&v.number, 8);
        } else {
            std::uint8_t b = 0;
            ok = take(&b, 1);
            v.boolean = b != 0;
        }
        if (!ok)
            break;
        out.emplace_back(key, v);
    }
    return out;
}

} // namespace lustrane::hosts
