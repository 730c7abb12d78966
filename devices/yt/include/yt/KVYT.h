#pragma once
// KVYT, the camera control library: pan-tilt-zoom cameras steered through
// their decoders on a serial line.
//
// - A command processor takes 24-byte command blocks and sends each through
//   the protocol of the block's decoder type on the block's serial port.
// - The control panel (nine buttons and a speed bar) reports presses,
//   releases and speed changes to its owner.
// - The decoder settings dialog edits one camera's settings in "KVCfg.ini"
//   beside the program and tests them live.
//
// Threads: AddCommand may be called on any thread (the windows call it on the
// user-interface thread); it only queues. Each processor has one worker
// thread that sends the commands, opening and closing the port per command;
// Stop and the destructor belong to the owner. The panel, the dialog and the
// settings functions run on the user-interface thread. Who may steer a
// camera from afar is the caller's rule; a processor serves its owner.
#include <array>
#include <cstdint>

#include "base/Thread.h"
#include "ui/WinTypes.h"

class wxWindow;

#define KVYT_API __attribute__((visibility("default")))

// The library's worker-thread base is the base library's.
using AVThread = CThread;

// Command codes: a press 101 to 111 starts an action, its release (press +
// 100) ends it.
enum : std::int32_t {
    YT_TILT_UP = 101,
    YT_TILT_DOWN = 102,
    YT_PAN_LEFT = 103,
    YT_PAN_RIGHT = 104,
    YT_ZOOM_IN = 105,
    YT_ZOOM_OUT = 106,
    YT_FOCUS_NEAR = 107,
    YT_FOCUS_FAR = 108,
    YT_IRIS_CLOSE = 109,
    YT_IRIS_OPEN = 110,
    YT_AUTO = 111,
    YT_RELEASE = 100,  // added to a press code
};

// One command: decoder type (1 to 23), serial port (1 to 8), decoder
// address (1 to 64), speed (0 to 100 as the panel sets it), command code and
// the sender's priority (nonzero; the suite's senders use 5). On the wire
// and to AddCommand: the six fields in this order as little-endian signed
// 32-bit numbers, 24 bytes.
struct VIDEO_CONTROL_COMMAND {
    std::int32_t type = 0;
    std::int32_t port = 0;
    std::int32_t address = 0;
    std::int32_t speed = 0;
    std::int32_t command = 0;
    std::int32_t priority = 0;
    friend bool operator==(const VIDEO_CONTROL_COMMAND&, const VIDEO_CONTROL_COMMAND&) = default;
};
inline constexpr int kVideoControlCommandSize = 24;

inline std::array<std::uint8_t, kVideoControlCommandSize> VideoControlCommandBytes(const VIDEO_CONTROL_COMMAND& c)
{
    std::array<std::uint8_t, kVideoControlCommandSize> out{};
    const std::int32_t fields[6] = {c.type, c.port, c.address, c.speed, c.command, c.priority};
    for (int f = 0; f < 6; ++f) {
        const auto v = static_cast<std::uint32_t>(fields[f]);
        for (int b = 0; b < 4; ++b)
            out[static_cast<std::size_t>(f * 4 + b)] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return out;
}

// False, c untouched, unless length is exactly 24.
inline bool ReadVideoControlCommand(const void* data, int length, VIDEO_CONTROL_COMMAND& c)
{
    if (!data || length != kVideoControlCommandSize)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::int32_t fields[6];
    for (int f = 0; f < 6; ++f) {
        std::uint32_t v = 0;
        for (int b = 3; b >= 0; --b)
            v = (v << 8) | p[f * 4 + b];
        fields[f] = static_cast<std::int32_t>(v);
    }
    c = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    return true;
}

class KVYT_API IAVVideoControlCommandProcessor {
public:
    // Call Stop first.
    virtual ~IAVVideoControlCommandProcessor() = default;
    // Ends the worker thread and waits for it; blocks still queued are not
    // sent. A command under way is finished first, so a decoder is never
    // left between two frames of one command.
    virtual void Stop() = 0;
    // Copies the block and queues it; a block that cannot be copied is
    // dropped. Blocks that are not 24 bytes, or that name no valid decoder
    // type, port, address, command code or priority, are dropped by the
    // worker without touching a port.
    virtual void AddCommand(const void* data, int length) = 0;
};

// A processor with its worker running; null when the thread cannot start.
KVYT_API IAVVideoControlCommandProcessor* CreateVideoControlCommandProcessor();

// One camera's decoder settings in section "VideoControl_<index>" of
// "KVCfg.ini": the decoder type as an index of the settings dialog's list
// (protocol number - 2), the port as an index (number - 1), the address as
// an index (address - 1) and the panel speed. Missing keys read as 0, 0, 0
// and 50. Other sections of the file are kept.
KVYT_API void ReadVideoControlSetting(int index, int& type, int& port, int& address, int& speed);
KVYT_API void WriteVideoControlSetting(int index, int type, int port, int address, int speed);

// Runs the decoder settings dialog modally over parent for the camera; true
// when it was closed with OK (the settings are then written).
KVYT_API bool DoVideoControlSetting(int index, wxWindow* parent);

// What the control panel reports to its owner, on the user-interface thread.
class KVYT_API IDlgYTNotify {
public:
    virtual ~IDlgYTNotify() = default;
    // A press code when a button is pressed, its release code when that
    // press ends (the button released anywhere, or the mouse taken away).
    virtual void OnYTCommand(int code) = 0;
    // The user dragged the speed bar and let go: the new speed, 0 to 100.
    virtual void OnYTSpeed(int speed) = 0;
};

class KVYT_API IDlgYT {
public:
    // Deletes the object; call Release first.
    virtual ~IDlgYT() = default;
    // Destroys the window.
    virtual void Release() = 0;
    // Shows speed (limited to 0..100) on the bar.
    virtual void SetSpeed(int speed) = 0;
    // The panel's rectangle on the screen.
    virtual void GetWindowRect(CRect* rect) = 0;
    // Places the panel in its parent's client area as the window call does
    // (SWP_NOMOVE, SWP_NOSIZE, SWP_SHOWWINDOW, SWP_HIDEWINDOW); a child window
    // here keeps its place among its siblings, so insertAfter is not used.
    virtual bool SetWindowPos(wxWindow* insertAfter, int x, int y, int cx, int cy, UINT flags) = 0;
    // SW_HIDE hides, any other command shows; true when it was visible.
    virtual bool ShowWindow(int command) = 0;
    virtual bool IsWindowVisible() = 0;
    virtual wxWindow* GetWnd() = 0;
};

// The control panel as a hidden child of parent, 190 x 10 dialog units;
// null when it cannot be made. notify may be null (nothing is reported).
KVYT_API IDlgYT* CreateDlgYT(IDlgYTNotify* notify, wxWindow* parent);

// Timing helpers of the media libraries.
// Milliseconds of the suite's clock (the base library's, test-clock aware).
KVYT_API std::uint32_t AVGetTimestamp();
// The newer of two 16-bit sequence numbers: a when a is ahead of b by less
// than half the range; b otherwise (equal values and a distance of exactly
// 0x8000 give b).
KVYT_API std::uint16_t AVGetLastSequence(std::uint16_t a, std::uint16_t b);
// The base library's stream id: low 32 bits of a microsecond counter.
KVYT_API std::uint32_t AVGenerateSSRC();
// Waits milliseconds of the suite's clock on the calling thread.
KVYT_API void AVSleep(std::uint32_t milliseconds);
