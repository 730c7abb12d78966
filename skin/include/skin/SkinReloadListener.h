#pragma once
#include "skin/KVSkinExport.h"

// Told when the store's content is replaced.
class KVSKIN_API ISkinReloadListener {
public:
    virtual ~ISkinReloadListener() = default;
    // Before the old content is destroyed: drop every borrowed pointer.
    virtual void OnSkinUnloading() = 0;
    // After a new skin was loaded.
    virtual void OnSkinReloaded() = 0;
};
