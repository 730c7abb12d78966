#pragma once
// What the video wizard's settings page shows for the sheet's values; no
// display needed. The labels are labels only: what an index really means
// is the video library's tables.
#include <array>

inline constexpr std::array<const char*, 7> kVideoSizeLabels{"160 x 120", "176 x 144", "240 x 176", "320 x 240",
                                                             "352 x 288", "640 x 480", "704 x 576"};
inline constexpr std::array<const char*, 6> kVideoRateLabels{"5", "10", "15", "20", "25", "30"};
inline constexpr std::array<const char*, 6> kVideoQualityLabels{"64", "128", "256", "512", "1024", "2048"};

// The frame-rate index limited to 0 .. 5.
int VideoRateIndexFor(int rate);
// The quality index; outside 0 .. 5 it becomes 3.
int VideoQualityIndexFor(int quality);
// A list entry for an index: -1 (no selection) when out of range.
int VideoListEntryFor(int index, int count);
