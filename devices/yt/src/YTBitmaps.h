#pragma once
// The control panel's pictures, drawn at build time (ytart) and compiled
// into the library as top-down RGB bytes.
class CBitmap;

inline constexpr int kYTBitmapButtons = 6000;      // the nine buttons
inline constexpr int kYTBitmapTile = 6003;         // right of the buttons
inline constexpr int kYTBitmapButtonsHot = 6004;   // the nine buttons, hot

inline constexpr int kYTButtonsWidth = 144;
inline constexpr int kYTTileWidth = 4;
inline constexpr int kYTBitmapHeight = 17;

extern const unsigned char kYTBitmap6000[];
extern const unsigned char kYTBitmap6003[];
extern const unsigned char kYTBitmap6004[];

// One of the three pictures above; an empty bitmap for another id.
// User-interface thread.
const CBitmap& YTBitmap(int id);
