#pragma once
// The demo organisation compiled into the stand-in (seed/demo-seed.ini).
const char* DemoSeedText();
