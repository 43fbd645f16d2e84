#include "platform/XDisplay.h"

#include <dlfcn.h>

namespace lustrane::platform {

bool canConnectToXDisplay(const char* display) {
    // Loaded at run time: the program needs no X library when it runs without a window.
    void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
    bool reachable = false;
    if (connect && hasError && disconnect) {
        // xcb_connect never returns null: a failed connection is an error object
        // that still has to be freed.
        void* connection = connect(display, nullptr);
        reachable = hasError(connection) == 0;
        disconnect(connection);
    }
    dlclose(library);
    return reachable;
}

} // namespace lustrane::platform
