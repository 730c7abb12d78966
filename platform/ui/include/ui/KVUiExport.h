#pragma once
// The window layer is built into the skin library and exported from it, so
// that every window of the suite shares one copy of its classes.
#define KVUI_API __attribute__((visibility("default")))
