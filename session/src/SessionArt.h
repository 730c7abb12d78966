#pragma once
// The session window's pictures drawn at build time (top-down RGB bytes).

// The screenshot tool's guide box background, 235 x 147.
extern const unsigned char kSessionBitmap29014[];
// The media-file control bar: the slider's thumb (8 x 16), played part and
// channel (16 x 16 each), the stop button's strip (80 x 16) and the play
// button's (128 x 16).
extern const unsigned char kSessionBitmap1083[];
extern const unsigned char kSessionBitmap1084[];
extern const unsigned char kSessionBitmap1085[];
extern const unsigned char kSessionBitmap1086[];
extern const unsigned char kSessionBitmap1087[];
