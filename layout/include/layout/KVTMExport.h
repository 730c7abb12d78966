#pragma once
// Marks what the video-window layout library exports; it is built with hidden
// visibility.
#define KVTM_API __attribute__((visibility("default")))
