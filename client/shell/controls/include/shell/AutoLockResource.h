#pragma once
// The resource guard: while one lives, the program's own module is the one
// dialog templates, pictures and strings are looked up in; the module that
// was current before comes back when it goes. Libraries that make windows
// in a factory carry the same guard with their own module handle.
//
// User-interface thread.

// The module handle start-up keeps for the guard.
void SetAppInstanceHandle(void* instance);
void* GetAppInstanceHandle();
// The module resources are currently looked up in.
void* GetResourceHandle();
void SetResourceHandle(void* instance);

class AutoLockResource {
public:
    AutoLockResource();
    ~AutoLockResource();
    AutoLockResource(const AutoLockResource&) = delete;
    AutoLockResource& operator=(const AutoLockResource&) = delete;

private:
    void* m_saved;
};
