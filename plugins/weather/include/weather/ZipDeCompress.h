#pragma once
// The weather library's own inflate of a memory block: a zlib or gzip
// stream, told apart by its header, as a web server's "Content-Encoding:
// gzip" body comes. (The base library's ZipDeCompress reads its own marker
// byte first and does not fit a web body.)
#include "interfaces/PluginExport.h"

// The largest output produced: a page of a few kilobytes inflates to far
// less, and a body that keeps growing past it is a bomb, not a page.
inline constexpr unsigned long kWeatherInflateLimit = 4ul << 20;

// The inflated bytes in a new array in *out (release with delete[]) and
// their count; 0 with *out null for a null or empty input, a corrupt stream,
// output beyond kWeatherInflateLimit or lack of memory. The array holds one
// byte more than the count, set to NUL, so that it reads as text.
KVPLUGIN_API unsigned long ZipDeCompress(char* data, unsigned long len, char** out);
