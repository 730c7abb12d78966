#pragma once
#include <string>

#include "base/KVBaseExport.h"

// Writes a packed device-independent bitmap (a 40-byte or larger info header,
// its colour table, then the pixel rows, contiguous in memory) as a BMP file,
// replacing an existing one. For uncompressed bitmaps the header's image-size
// field is filled in, in dib itself, from the width, height and depth.
// False for a null or malformed bitmap, a file that cannot be created, or a
// write that did not reach the disk in full.
KVBASE_API bool SaveToBMPFile(const std::wstring& path, unsigned char* dib);
