#pragma once
// A library of the session window's that comes with its first use rather
// than with the window (it brings in much the window does not need).
#include <dlfcn.h>

#include "trace/TraceStream.h"

// The entry name of library file, which is opened by the first call and
// kept (what it made may live to the end of the program); null, with a
// trace line starting with what, when the library or the entry is missing.
inline void* FindLibraryEntry(const char* file, const char* name, const char* what)
{
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        KV_TRACE(1, "%s: %s\n", what, why ? why : file);
        return nullptr;
    }
    void* entry = dlsym(handle, name);
    if (!entry)
        KV_TRACE(1, "%s: no %s\n", what, name);
    return entry;
}
