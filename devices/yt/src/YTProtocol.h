#pragma once
// The decoder protocols: what goes over the serial line for one command of
// one decoder type, as a list of steps (open, set the line, write, pause,
// close) that the sender carries out on the serial layer. No I/O here, so
// that every frame can be checked without a port.
//
// Types 1 to 23 as the command block numbers them; the settings dialog names
// 2 to 22 (YTProtocolName). Worker thread of a processor (the encoder state
// is its own).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/SerialPort.h"

struct CYTStep {
    enum class Kind { Open, SetLine, Write, Pause, Close };
    Kind kind = Kind::Open;
    kvserial::CLineMode line;         // SetLine
    std::vector<std::uint8_t> bytes;  // Write: one write call
    std::uint32_t ms = 0;             // Pause
    friend bool operator==(const CYTStep&, const CYTStep&) = default;
};

// What the encoders keep between commands of one processor: the PELCO-D run
// pattern toggle (set when the processor is made) and the TAC frame buffer.
struct CYTEncoderState {
    bool pelcoToggle = true;
    std::array<std::uint8_t, 11> tacFrame{};
};

inline constexpr int kFirstYTType = 1;
inline constexpr int kLastYTType = 23;
// The settings dialog's list: protocol 2 first.
inline constexpr int kFirstNamedYTType = 2;
inline constexpr int kNamedYTTypes = 21;

// "HN4201" ... "TAC_2.0" for 2 to 22, "" otherwise.
const char* YTProtocolName(int type);

// True for 101 to 111 and 201 to 211.
bool IsYTCommandCode(int code);

// The steps of one command; empty when the type sends nothing for the code
// (the port is then not opened). Every other list starts with Open and ends
// with Close, apart from the pauses some types put around them.
std::vector<CYTStep> EncodeYTCommand(int type, int address, int speed, int code, CYTEncoderState& state);
