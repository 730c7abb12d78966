#pragma once
// The window layer is a shared library of its own (KVUi), so that every
// window of the suite shares one copy of its classes.
#define KVUI_API __attribute__((visibility("default")))
