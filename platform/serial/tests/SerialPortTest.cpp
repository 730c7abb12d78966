// The serial layer: the termios it hands to tcsetattr for every line mode the
// decoders use, the raw port every open sets up, and a pseudo-terminal pair
// as the port: rate and stop bits read back while it is open, all 256 byte
// values arriving unchanged, and the ways an open fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "TempFolder.h"
#include "ini/PrivateProfile.h"
#include "paths/UserFolders.h"
#include "serial/SerialPort.h"
#include "serialtest/PtyPair.h"

using kvserial::CLineMode;
using kvserial::CSerialPort;
using kvserial::Parity;

namespace {

std::wstring W(const std::string& s) { return kvpath::WideFromUtf8(s); }

// Pairs a line mode with the termios state expected from it. The name is more than a trace label:
// one test compares it with LineModeName, so it must keep that function's spelling.
struct LineRow {
    CLineMode mode;
    speed_t speed;
    tcflag_t parityFlags;  // of PARENB | PARODD | CMSPAR
    bool twoStops;
    const char* name;
};

// Parity is compared under all three bits at once, so a PARODD or CMSPAR left over from an earlier
// mode fails a row even where PARENB is right.
constexpr tcflag_t kParityMask = PARENB | PARODD | CMSPAR;

// Under CMSPAR the PARODD bit picks the fixed parity value: set for mark, clear for space. The
// table serves both the plain termios test and the pseudo-terminal test, so a new row has to hold
// in both.
const LineRow kLines[] = {
    {{9600, Parity::None, 1}, B9600, 0, false, "9600 8N1"},
    {{2400, Parity::None, 1}, B2400, 0, false, "2400 8N1"},
    {{4800, Parity::None, 1}, B4800, 0, false, "4800 8N1"},
    {{2400, Parity::Odd, 1}, B2400, PARENB | PARODD, false, "2400 8O1"},
    {{9600, Parity::Even, 1}, B9600, PARENB, false, "9600 8E1"},
    {{9600, Parity::Mark, 1}, B9600, PARENB | CMSPAR | PARODD, false, "9600 8M1"},
    {{9600, Parity::Space, 1}, B9600, PARENB | CMSPAR, false, "9600 8S1"},
    {{4800, Parity::Even, 2}, B4800, PARENB, true, "4800 8E2"},
    {{2400, Parity::Space, 2}, B2400, PARENB | CMSPAR, true, "2400 8S2"},
};

// Runs ApplyLineMode on a structure already carrying other settings, then checks that speed, size,
// parity and stop bits are replaced while the input, output and local flags stay as they were.
TEST(SerialLineMode, EveryModeSetsRateSizeParityAndStopBitsAndKeepsTheRest)
{
    for (const LineRow& row : kLines) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kvserial::LineModeName(row.mode), row.name);
        // Start from a port that had another mode, so leftovers would show.
        termios t{};
        kvserial::MakeRawTermios(t);
        t.c_cflag |= CS7 | PARENB | PARODD | CMSPAR | CSTOPB;
        // B300 is in no row, so the speeds read back below can match only if ApplyLineMode set
        // both directions.
        cfsetispeed(&t, B300);
        cfsetospeed(&t, B300);
        // Taken after the structure is prepared and before the call under test, so any change to
        // these three words is ApplyLineMode's own.
        const tcflag_t iflag = t.c_iflag, oflag = t.c_oflag, lflag = t.c_lflag;
        ASSERT_TRUE(kvserial::ApplyLineMode(row.mode, t));
        EXPECT_EQ(cfgetospeed(&t), row.speed);
        EXPECT_EQ(cfgetispeed(&t), row.speed);
        // CSIZE is a field of several bits, so the whole field is compared with CS8 instead of
        // testing for a set bit.
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & kParityMask, row.parityFlags);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, row.twoStops);
        // These come from MakeRawTermios and must survive the mode change: without CREAD nothing
        // is received, and without CLOCAL the modem lines matter.
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag, iflag);
        EXPECT_EQ(t.c_oflag, oflag);
        EXPECT_EQ(t.c_lflag, lflag);
    }
}

// A refused mode must leave the structure usable as it was, so the flags and the output speed are
// compared with a copy taken before the call.
TEST(SerialLineMode, RatesAndStopBitsTheDecodersNeverUseAreRefusedUnchanged)
{
    // Each mode is wrong in one part only: the rate in the first two, the stop bits in the last
    // two. A refusal thus points to that one check.
    for (const CLineMode mode : {CLineMode{19200, Parity::None, 1}, CLineMode{0, Parity::None, 1},
                                 CLineMode{9600, Parity::None, 0}, CLineMode{9600, Parity::None, 3}}) {
        termios t{};
        kvserial::MakeRawTermios(t);
        const termios before = t;
        EXPECT_FALSE(kvserial::ApplyLineMode(mode, t)) << mode.baud << " " << mode.stopBits;
        EXPECT_EQ(t.c_cflag, before.c_cflag);
        EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));
    }
}

// Feeds MakeRawTermios the opposite of what a raw port needs and checks that it clears those bits
// itself, not relying on a zeroed structure.
TEST(SerialLineMode, TheOpenPortIsRawLocalReceivingAndWithoutFlowControl)
{
    // A port as a login terminal leaves it: line editing, echo, CR/LF
    // translation, software and hardware flow control.
    termios t{};
    t.c_iflag = ICRNL | IXON | IXOFF | IXANY | INLCR | ISTRIP;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    t.c_cflag = CS7 | PARENB | CRTSCTS | HUPCL;
    kvserial::MakeRawTermios(t);
    // IGNCR was not set above; it is in the mask because a raw port must not gain it either, or
    // carriage returns would be lost.
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cflag & (CRTSCTS | PARENB), 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
}

// Gives each test its own pseudo-terminal and a settings file that maps port 3 to it. A failed
// assertion in SetUp keeps the test body from running, so the tests can take a working pair for
// granted.
class SerialPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsOk());
        ASSERT_TRUE(kvserialtest::MapSerialPort(settings, 3, pty.SlavePath()));
    }

    // Members are built in the order declared, and the settings path is made from the folder, so
    // the folder has to come first.
    CTempFolder folder;
    std::wstring settings = W(folder / "KVCfg.ini");
    kvserialtest::CPtyPair pty;
};

// Goes through all modes on one open port, so each row also has to replace what the row before it
// set.
TEST_F(SerialPty, RateAndStopBitsReadBackWhileThePortIsOpen)
{
    CSerialPort port;
    ASSERT_EQ(port.Open(3, settings), 0);
    EXPECT_EQ(port.GetDevice(), pty.SlavePath());
    for (const LineRow& row : kLines) {
        SCOPED_TRACE(row.name);
        // Twice, as some decoders' frames set it: a pseudo-terminal keeps no
        // parity, which must not make the second set fail.
        ASSERT_TRUE(port.SetLine(row.mode));
        ASSERT_TRUE(port.SetLine(row.mode));
        termios t{};
        // Read through the pair's own slave descriptor. Terminal settings belong to the device and
        // not to a descriptor, so this shows what the port set on its own.
        ASSERT_TRUE(pty.SlaveTermios(t));
        EXPECT_EQ(cfgetospeed(&t), row.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, row.twoStops);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    }
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

// Sends 256 values plus four line-end bytes, 260 in all, through one open and close, then checks
// the bytes and the open count.
TEST_F(SerialPty, EveryByteValueArrivesUnchangedAndOneOpenAndCloseAreSeen)
{
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Line ends twice more, the bytes a cooked terminal would translate.
    all.insert(all.end(), {0x0D, 0x0A, 0x0A, 0x0D});
    // Drops the events counted so far, so that the count below covers just the port in the next
    // block.
    pty.TakeOpenCount();
    {
        // The block ends the port's life before the count is taken, so whatever its destructor
        // does after Close is included.
        CSerialPort port;
        ASSERT_EQ(port.Open(3, settings), 0);
        ASSERT_TRUE(port.SetLine({2400, Parity::Odd, 1}));
        EXPECT_EQ(port.Write(all.data(), all.size()), static_cast<int>(all.size()));
        port.Close();
    }
    // The bytes can still be read after Close because the pair holds the slave open. Read stops at
    // 260 bytes, so the quiet read after it is what would show a surplus byte.
    EXPECT_EQ(pty.Read(all.size()), all);
    EXPECT_TRUE(pty.ReadQuiet().empty());
    const auto count = pty.TakeOpenCount();
    EXPECT_EQ(count.opens, 1);
    EXPECT_EQ(count.closes, 1);
}

// Checks the errno value Open returns for each kind of failure, then that a second Open on a port
// in use does not disturb the first.
TEST_F(SerialPty, OpenFailuresGiveTheirReasonAndLeaveThePortClosed)
{
    std::ofstream(folder / "plain.txt") << "not a terminal";
    ASSERT_TRUE(kvserialtest::MapSerialPort(settings, 4, folder / "plain.txt"));
    ASSERT_TRUE(kvserialtest::MapSerialPort(settings, 5, folder / "missing"));
    // Ports 0, 9 and -1 lie outside 1 to 8 and fail before any device matters; 4 leads to a plain
    // file, which is no terminal, and 5 to a path that does not exist.
    const struct {
        int port;
        int err;
    } rows[] = {{0, EINVAL}, {9, EINVAL}, {-1, EINVAL}, {4, ENOTTY}, {5, ENOENT}};
    for (const auto& row : rows) {
        CSerialPort port;
        EXPECT_EQ(port.Open(row.port, settings), row.err) << row.port;
        EXPECT_FALSE(port.IsOpen());
        const std::uint8_t b = 0x55;
        EXPECT_EQ(port.Write(&b, 1), -1);
        // The mode itself is a supported one, so the refusal comes from the port being closed.
        EXPECT_FALSE(port.SetLine({9600, Parity::None, 1}));
    }
    CSerialPort port;
    ASSERT_EQ(port.Open(3, settings), 0);
    EXPECT_EQ(port.Open(3, settings), EBUSY);
    EXPECT_TRUE(port.IsOpen());
    // Here the port is open, so it is the rate that is refused. The read that follows shows that
    // neither this call nor the second Open sent anything down the line.
    EXPECT_FALSE(port.SetLine({19200, Parity::None, 1}));
    EXPECT_TRUE(pty.ReadQuiet(20).empty());
}

// Without a mapping, port n becomes ttyS(n-1): 1 gives ttyS0 and 8 gives ttyS7. Numbers outside 1
// to 8 give an empty path.
TEST(SerialDevicePath, PortsMapThroughTheSettingsFileElseToTheirTtyS)
{
    CTempFolder folder;
    const std::wstring settings = W(folder / "KVCfg.ini");
    // Another subsystem's section in the same file stays as it is.
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"Other", L"COM2", std::wstring_view(L"/dev/ttyUSB7"), settings));
    ASSERT_TRUE(kvserialtest::MapSerialPort(settings, 2, "/dev/ttyUSB0"));
    EXPECT_EQ(kvserial::DevicePath(1, settings), "/dev/ttyS0");
    // The other section holds ttyUSB7 under the same key, so this result also proves that the
    // right section is read.
    EXPECT_EQ(kvserial::DevicePath(2, settings), "/dev/ttyUSB0");
    EXPECT_EQ(kvserial::DevicePath(8, settings), "/dev/ttyS7");
    EXPECT_EQ(kvserial::DevicePath(0, settings), "");
    EXPECT_EQ(kvserial::DevicePath(9, settings), "");
    // No settings file exists at this path, which must act like a missing entry: port 3 falls back
    // to ttyS2.
    EXPECT_EQ(kvserial::DevicePath(3, W(folder / "none.ini")), "/dev/ttyS2");
}

}  // namespace
