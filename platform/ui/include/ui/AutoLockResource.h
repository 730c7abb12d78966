#pragma once
// The resource guard of every window-owning factory: while one lives, the
// module it names is the one dialog templates, pictures and strings are
// looked up in; the module that was current before comes back when it goes.
// The program's guard names the program's module; a library's factory
// names the library's own. One current module per process, so the handles
// live here, in the window layer every library shares.
//
// User-interface thread.
#include "ui/KVUiExport.h"

// The program's module handle, kept by start-up for the guard.
KVUI_API void SetAppInstanceHandle(void* instance);
KVUI_API void* GetAppInstanceHandle();
// The module resources are currently looked up in.
KVUI_API void* GetResourceHandle();
KVUI_API void SetResourceHandle(void* instance);

class KVUI_API AutoLockResource {
public:
    // The program's module.
    AutoLockResource();
    // A library's own module.
    explicit AutoLockResource(void* instance);
    ~AutoLockResource();
    AutoLockResource(const AutoLockResource&) = delete;
    AutoLockResource& operator=(const AutoLockResource&) = delete;

private:
    void* m_saved;
};
