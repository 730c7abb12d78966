/*
 * Keeps two process-wide pointers, and a scope object that swaps the resource one and puts the
 * saved value back when destroyed, so nested scopes must end in reverse order.
 */
#include "ui/AutoLockResource.h"

namespace {
void* g_appInstance = nullptr;
void* g_resource = nullptr;
}  // namespace

void SetAppInstanceHandle(void* instance)
{
    g_appInstance = instance;
}
void* GetAppInstanceHandle()
{
    return g_appInstance;
}
void* GetResourceHandle()
{
    return g_resource;
}
void SetResourceHandle(void* instance)
{
    g_resource = instance;
}

AutoLockResource::AutoLockResource() : AutoLockResource(g_appInstance) {}

AutoLockResource::AutoLockResource(void* instance) : m_saved(g_resource)
{
    g_resource = instance;
}

AutoLockResource::~AutoLockResource()
{
    g_resource = m_saved;
}
