#pragma once
// Serial ports by number (COM1 to COM8) over POSIX termios, with the four
// operations the camera decoders are driven by: open, set the line, write,
// close.
//
// A port number maps to a device through key "COMn" of section
// "SerialPorts" of the settings file the caller names; without that key COMn
// is /dev/ttyS<n-1>. A port is always raw (every byte, 0x0A and 0x0D
// included, passes unchanged), ignores the modem lines (CLOCAL), receives
// (CREAD) and has no flow control.
//
// A CSerialPort belongs to one thread at a time; the free functions hold no
// state and run on any thread.
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvserial {

inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 8;

enum class Parity { None, Odd, Even, Mark, Space };

// Baud rate 2400, 4800 or 9600; 8 data bits; 1 or 2 stop bits.
struct CLineMode {
    int baud = 9600;
    Parity parity = Parity::None;
    int stopBits = 1;
    friend bool operator==(const CLineMode&, const CLineMode&) = default;
};

// "9600 8N1", "2400 8O1", "9600 8M1": how logs and tests name a line.
std::string LineModeName(const CLineMode& mode);

// The device of port n (1 to 8) as the settings file maps it; "" for a
// number outside 1 to 8.
std::string DevicePath(int port, const std::wstring& settingsFile);

// Makes t the raw, local, receiving, flow-control-free port every open sets.
void MakeRawTermios(termios& t);
// Puts mode's rate, character size, parity and stop bits into t and leaves
// the other flags as they are; false, t unchanged, for a rate or stop-bit
// count the decoders never use. Mark and space parity are the sticky-parity
// forms (PARENB|CMSPAR with and without PARODD).
bool ApplyLineMode(const CLineMode& mode, termios& t);

class CSerialPort {
public:
    CSerialPort() = default;
    // Closes the port when still open.
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens port n at the device DevicePath gives. 0 on success, otherwise
    // the errno of the step that failed (EINVAL for a number outside 1 to 8,
    // ENOTTY for a device that is no terminal, EBUSY when this object already
    // holds a port). The open itself does not block on the modem lines; the
    // port then writes blocking.
    int Open(int port, const std::wstring& settingsFile);
    // Sets the line after the bytes already written have left (TCSADRAIN),
    // so each byte leaves with the parity it was written under. False when
    // the device refuses the mode; a pseudo-terminal takes it without the
    // parity, which it has no line for.
    bool SetLine(const CLineMode& mode);
    // Writes every byte, over partial writes; the count written, or -1 when
    // the port is not open or the device refuses (errno says why).
    int Write(const std::uint8_t* data, std::size_t length);
    // Waits until the written bytes have left, then closes.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetDevice() const { return m_device; }

private:
    int m_fd = -1;
    bool m_pseudo = false;
    std::string m_device;
};

}  // namespace kvserial
