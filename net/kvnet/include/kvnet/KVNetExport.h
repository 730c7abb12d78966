#pragma once
// Marks what KVNet exports. The library is built with hidden visibility and a
// version script, so only the factories, GetIpAddr and the interfaces' type
// information leave it; the base-library classes compiled into it stay private.
#define KVNET_API __attribute__((visibility("default")))
