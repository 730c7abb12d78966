#pragma once
// The pictures compiled into the library (drawn by tools/WBArt.cpp at build
// time): top-down RGB bytes. Cursors are 32 x 32 on the mask colour
// RGB(255, 0, 255); the other pictures take white as transparent.
extern const unsigned char kWBCursor9001[];
extern const unsigned char kWBCursor9003[];
extern const unsigned char kWBCursor9005[];
extern const unsigned char kWBCursor9009[];
extern const unsigned char kWBCursor9012[];
extern const unsigned char kWBBitmap9010[];  // 24 x 24 pointer
extern const unsigned char kWBBitmap9023[];  // 235 x 147 info box
extern const unsigned char kWBBitmap9024[];  // 16 x 16 page-tree images
extern const unsigned char kWBBitmap9025[];
extern const unsigned char kWBBitmap9026[];
extern const unsigned char kWBBitmap9027[];
