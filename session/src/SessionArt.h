#pragma once
// The session window's pictures drawn at build time (top-down RGB bytes).

// The screenshot tool's guide box background, 235 x 147.
extern const unsigned char kSessionBitmap29014[];
