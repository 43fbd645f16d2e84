#pragma once

// The editor's side of one filter run: the filter record with its callbacks,
// the buffer, channel and advance-state procs, progress and abort, the
// scripting descriptor and the platform data. A host fills a HostLayer with
// its pixels and selection, runs the plug-in's selectors and takes the layer
// back; where the pixels come from and go is all that differs between hosts.

#include "hosts/common/HostSuites.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lustrane::hosts {

// A layer in the plug-in's sample scale (16-bit samples 0..32768), interleaved
// and packed: colour planes, then alpha when there is one.
struct HostLayer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t colourPlanes = 3; // 1 grey, 3 RGB, 4 CMYK
    bool alpha = false;
    std::int32_t elementSize = 1;  // 1 or 2 bytes a sample
    std::vector<std::uint8_t> pixels;
    // One plane of the layer's size and element size; empty when nothing is selected.
    std::vector<std::uint8_t> selection;

    std::int32_t planes() const { return colourPlanes + (alpha ? 1 : 0); }
    std::size_t pixelBytes() const { return std::size_t(planes() * elementSize); }
    std::size_t rowBytes() const { return std::size_t(width) * pixelBytes(); }
    void allocate() { pixels.assign(rowBytes() * std::size_t(height), 0); }
    std::uint8_t* at(std::int32_t x, std::int32_t y) {
        return pixels.data() + std::size_t(y) * rowBytes() + std::size_t(x) * pixelBytes();
    }
    const std::uint8_t* at(std::int32_t x, std::int32_t y) const {
        return pixels.data() + std::size_t(y) * rowBytes() + std::size_t(x) * pixelBytes();
    }
};

// Faults a test host plays.
struct HostFaults {
    int failAdvanceAt = -1; // the Nth advanceState answers failAdvanceCode
    int failAdvanceCode = 0;
    int abortAfter = -1;    // abortProc answers yes from its Nth call
    bool lockedTransparency = false;
    bool noColourServices = false;
};

// A selection that does not touch the layer leaves nothing to filter; a host
// says so instead of running the filter.
bool selectionMissesLayer(const HostLayer& layer);
extern const char* const kSelectionMissesLayer;

using EntryPoint = void (*)(std::int16_t, FilterRecord*, std::intptr_t*, std::int16_t*);

// The plug-in library loaded with dlopen; entry is null and error says why when it failed.
struct PluginLibrary {
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    void* handle = nullptr;
    EntryPoint entry = nullptr;
    std::string error;
};

class HostSession {
public:
    // layer is read as the input and receives the output; it must outlive the session.
    HostSession(HostLayer& layer, const HostFaults& faults = HostFaults());
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The recorded parameters the run plays: shown (the window opens on them) or not.
    // Without a call the run has no descriptor record and shows the window.
    void setDescriptor(const DescriptorEntries& entries, bool showDialog);
    void setParametersHandle(const std::vector<std::uint8_t>& bytes);
    // The X11 window the plug-in's waiting dialog sits over; 0 for none.
    void setHostWindow(std::intptr_t window) { m_platform.hwnd = window; }
    // A host that shows the layer as grey shows the window's pictures of it as grey too.
    void showAsGrey(bool grey) { m_showGrey = grey; }
    // The editor's name, as the plug-in's texts give it.
    void setHostName(const std::string& name) {
        m_hostName = name;
        m_record.hostName = m_hostName.c_str();
    }

    // Each selector's name and result as the run goes.
    std::function<void(const char* selector, int result)> onSelector;
    // Progress as done of total, and the host's own abort question.
    std::function<void(std::int32_t done, std::int32_t total)> onProgress;
    std::function<bool()> onAbort;
    // The host's message box.
    std::function<void(const char* text, const char* caption)> onMessage;

    // The selectors from about to finish; the layer holds what the filter wrote
    // (the input, when it wrote nothing). Returns the run's result.
    int run(EntryPoint entry);

    // What the plug-in recorded at finish; empty when it recorded nothing.
    DescriptorEntries recordedDescriptor() const;
    std::vector<std::uint8_t> parametersHandle() const;
    const FilterRecord& record() const { return m_record; }
    int lastProgress() const { return m_lastProgress; } // per mille, -1 before any
    int abortCalls() const { return m_abortCalls; }
    int advanceCalls() const { return m_advanceCalls; }

private:
    struct Buffers;
    static OSErr advanceState();
    static OSErr displayPixels(const PSPixelMap* source, const VRect* sourceRect, std::int32_t row,
                               std::int32_t column, void* context);
    static std::uint8_t abortProc();
    static void progressProc(std::int32_t done, std::int32_t total);
    static void messageProc(const char* text, const char* caption);
    void fillRecord();
    void takeWrittenRectangle();
    void deliverInput();
    void deliverOutput();
    void deliverMask();
    int runSelectors(EntryPoint entry);

    HostLayer& m_layer;
    HostLayer m_input; // the layer as it came, for the filter's reads
    HostFaults m_faults;
    std::string m_hostName;
    bool m_showGrey = false;
    FilterRecord m_record{};
    BigDocumentStruct m_big{};
    PIDescriptorParameters m_descriptor{};
    PlatformData m_platform{};
    std::vector<std::uint8_t> m_inBuffer, m_outBuffer, m_maskBuffer;
    VRect m_pendingOut{};
    int m_pendingLo = 0;
    int m_pendingHi = -1;
    int m_advanceCalls = 0;
    int m_abortCalls = 0;
    int m_lastProgress = -1;
};

} // namespace lustrane::hosts
