#pragma once
// What the library's own classes need of the loop beyond its public face.
#include "snet/IOEvent.h"

// Removes the registration of s only when it still belongs to obj, and takes
// the registry lock even when there is nothing to remove: once it returns, no
// handler of obj is running or will run, so obj may be deleted.
void SNetRemoveIOEventIf(SOCKET s, const CIOEvent* obj);
