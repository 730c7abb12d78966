#pragma once
// The card's settings: section "CaptureCard" of "KVCfg.ini" in the program
// folder. "Channels" (default 0, at most 16); per channel n from 0,
// "Source<n>" ("pattern", the default, or a V4L2 device path) and
// "Standard<n>" ("PAL", the default, or "NTSC"). Read when the card is
// initialised.
#include <optional>
#include <string>
#include <vector>

struct CardChannelConfig {
    std::string source = "pattern";
    bool ntsc = false;
};

struct CardConfig {
    std::vector<CardChannelConfig> channels;
};

// The settings from the file in folder (ending with '/').
CardConfig ReadCardConfig(const std::wstring& folder);

// Tests set the card up in the process instead of through the file;
// nullopt goes back to the file.
void SetCardConfigForTest(std::optional<CardConfig> config);
