#pragma once
// The header of an enhanced-metafile page file, read by ourselves: the page
// files of documents come from the converter or from other boards, so every
// field is checked before it is used. Any thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "whiteboard/WBTypes.h"

struct CEmfHeader {
    WBRect bounds;                                   // device units, edges included
    WBRect frame;                                    // 0.01 mm
    std::int32_t deviceWidth = 0, deviceHeight = 0;  // pixels
    std::int32_t mmWidth = 0, mmHeight = 0;
    std::uint32_t fileBytes = 0;
};

// The first record must be the header (type 1, size 88 or more within the
// data, signature " EMF").
KVWB_API bool ReadEmfHeader(const std::uint8_t* data, std::size_t size, CEmfHeader& out);
// (right - left, bottom - top) of the header's bounds; (0, 0) when the file
// cannot be read or has no header.
KVWB_API void GetEmfSize(const std::wstring& path, int& width, int& height);
// The frame's size in pixels, as the picture loader reads a metafile;
// false (size untouched) when the file is no metafile.
KVWB_API bool GetEmfFrameSize(const std::wstring& path, int& width, int& height);
// True when the file starts with a readable metafile header.
KVWB_API bool IsEmfFile(const std::wstring& path);
// The frame in pixels (device resolution from the header; 96 dpi when the
// header gives none).
KVWB_API WBRect EmfFramePixels(const CEmfHeader& h);
