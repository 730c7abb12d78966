#pragma once
// What the decoder settings dialog decides, without a window: the list
// entries its stored settings select and the command block of its test
// mode. User-interface thread.
#include "yt/KVYT.h"

struct CVideoControlSettingModel {
    static constexpr int kPorts = 8;
    static constexpr int kNumbers = 64;

    // List indexes: decoder type (protocol number - 2), port (number - 1),
    // decoder number (address - 1); and the panel speed.
    int type = 0;
    int port = 0;
    int number = 0;
    int speed = 50;

    // Reads the camera's settings and limits each index to its list, so that
    // a value beyond a list selects its last entry and a negative one its
    // first.
    void Load(int index);
    // Writes the four keys.
    void Save(int index) const;
    // The block the test mode sends: priority 5, as every sender of the
    // suite, so that it ranks as any other window's commands.
    VIDEO_CONTROL_COMMAND TestBlock() const;
};
