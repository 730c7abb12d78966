/*
 * Turns a decoder type, address, speed and command code into the serial port steps that send the
 * command. EncodeYTCommand checks the type and code, picks the type's row in kProtocols and runs
 * its encoder, which adds line modes, writes and pauses to a CSequence; Steps then frames these
 * with an open and a close. Nothing is sent here. For a code a protocol does not know, some
 * encoders add nothing, which gives an empty list, and others write a frame of zeros. Only types
 * 12, 20 and 22 use the caller's encoder state.
 */
#include "YTProtocol.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

using kvserial::CLineMode;
using kvserial::Parity;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr CLineMode k9600N1{9600, Parity::None, 1};
constexpr CLineMode k4800N1{4800, Parity::None, 1};
constexpr CLineMode k2400N1{2400, Parity::None, 1};
constexpr CLineMode k2400O1{2400, Parity::Odd, 1};
constexpr CLineMode k9600E1{9600, Parity::Even, 1};
// Types 2 to 4 mark the group-start byte 88 with the ninth bit set (mark
// parity) and send the bytes after it with it clear (space parity).
constexpr CLineMode k9600M1{9600, Parity::Mark, 1};
constexpr CLineMode k9600S1{9600, Parity::Space, 1};

// The steps of one command between its open and close. A sequence with a
// pause before each step puts it before the open and the close too.
class CSequence {
public:
    void Line(const CLineMode& mode)
    {
        CYTStep s;
        s.kind = CYTStep::Kind::SetLine;
        s.line = mode;
        m_body.push_back(std::move(s));
    }
    void Write(Bytes bytes)
    {
        CYTStep s;
        s.kind = CYTStep::Kind::Write;
        s.bytes = std::move(bytes);
        m_body.push_back(std::move(s));
    }
    void Pause(std::uint32_t ms) { m_body.push_back(PauseStep(ms)); }
    void PauseBeforeEachStep(std::uint32_t ms) { m_pauseEach = ms; }

    std::vector<CYTStep> Steps() const
    {
        std::vector<CYTStep> out;
        // A command the protocol does not know leaves the body empty and yields no steps at all,
        // not even an open and a close.
        if (m_body.empty())
            return out;
        // With a pause set, every step doubles: the nine body steps of a type 2 motion command
        // become eleven with open and close, and 22 with their pauses.
        auto add = [&](CYTStep s) {
            if (m_pauseEach)
                out.push_back(PauseStep(m_pauseEach));
            out.push_back(std::move(s));
        };
        CYTStep open;
        open.kind = CYTStep::Kind::Open;
        add(open);
        for (const CYTStep& s : m_body)
            add(s);
        CYTStep close;
        close.kind = CYTStep::Kind::Close;
        add(close);
        return out;
    }

private:
    static CYTStep PauseStep(std::uint32_t ms)
    {
        CYTStep s;
        s.kind = CYTStep::Kind::Pause;
        s.ms = ms;
        return s;
    }

    std::vector<CYTStep> m_body;
    std::uint32_t m_pauseEach = 0;
};

// One checked command as the encoders see it. The type and code have been verified, but address
// and speed are the caller's raw values, so each encoder limits or truncates them itself.
struct CCommand {
    int address;
    int speed;
    int code;
    // A reference, so what an encoder changes here is still there for the next command.
    CYTEncoderState& state;
};

using CodeTable = std::initializer_list<std::pair<int, std::uint8_t>>;

// Gives no value for an unlisted code instead of 0, because 0 is a real command byte in several
// tables, such as 110 in types 2 and 3.
std::optional<std::uint8_t> Lookup(CodeTable table, int code)
{
    for (const auto& [c, v] : table) {
        if (c == code)
            return v;
    }
    return std::nullopt;
}

// A release code is its press code plus 100, which is why encoders can subtract 100 to find the
// button it belongs to.
bool IsPress(int code) { return code >= 101 && code <= 111; }
bool IsRelease(int code) { return code >= 201 && code <= 211; }
bool InRange(int code, int first, int last) { return code >= first && code <= last; }

// Speeds beyond 0 to 100 come from callers; each protocol keeps the low 8
// bits of what its own scaling gives, worked out without overflow.
std::uint8_t Low8(long long v) { return static_cast<std::uint8_t>(static_cast<unsigned long long>(v) & 0xFF); }

// Adds the bytes from first to last, both included, and keeps the low 8 bits. The caller chooses
// the range, since some protocols leave their start byte out of the sum.
std::uint8_t Sum(const Bytes& b, std::size_t first, std::size_t last)
{
    unsigned s = 0;
    for (std::size_t i = first; i <= last; ++i)
        s += b[i];
    return static_cast<std::uint8_t>(s & 0xFF);
}

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

// Type 1: a four-byte frame with the motion as on or off.
void Encode1(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    // Press and release share a command byte and differ in the last one: for address 5, code 103
    // gives 80 05 0C 01 and code 203 gives 80 05 0C 00.
    const int press = IsRelease(c.code) ? c.code - 100 : c.code;
    const auto q = Lookup({{101, 0x0A}, {102, 0x0B}, {103, 0x0C}, {104, 0x0D}}, press);
    // Only the four directions exist here; any other code sends four zeros.
    if (!q) {
        seq.Write(Zeros(4));
        return;
    }
    seq.Write({0x80, Low8(c.address), *q, static_cast<std::uint8_t>(IsPress(c.code) ? 0x01 : 0x00)});
}

// Types 2 and 3: an address group and a command group, each opened by 88
// under mark parity, the rest under space parity. The decoders need 50 ms
// around every step of a motion command.
void EncodeHN(const CCommand& c, CSequence& seq, std::uint8_t autoOn, std::uint8_t autoOff)
{
    const std::uint8_t a = Low8(c.address);
    // The automatic codes take their command byte from the caller, which is the only point where
    // types 2 and 3 differ. They return before the pauses are set, so they run without them.
    if (c.code == 111 || c.code == 211) {
        seq.Line(k9600M1);
        seq.Write({0x88});
        seq.Write({a, 0x16, 0x80});
        seq.Write({0x88});
        seq.Line(k9600S1);
        seq.Write({a, c.code == 111 ? autoOn : autoOff, 0x80});
        return;
    }
    // Each release has a byte of its own rather than a common stop: 102 sends 08 and 202 sends 26.
    const auto q = Lookup({{101, 0x0B}, {102, 0x08}, {103, 0x0A}, {104, 0x09}, {105, 0x04}, {106, 0x05},
                           {107, 0x03}, {108, 0x02}, {109, 0x01}, {110, 0x00}, {201, 0x29}, {202, 0x26},
                           {203, 0x28}, {204, 0x27}, {205, 0x24}, {206, 0x25}, {207, 0x23}, {208, 0x22},
                           {209, 0x21}, {210, 0x20}},
                          c.code);
    if (!q)
        return;
    seq.PauseBeforeEachStep(50);
    seq.Line(k9600M1);
    seq.Line(k9600M1);
    seq.Write({0x88});
    seq.Line(k9600S1);
    seq.Write({a, 0x16, 0x80});
    seq.Line(k9600M1);
    seq.Write({0x88});
    seq.Line(k9600S1);
    seq.Write({a, *q, 0x81});
}

void Encode2(const CCommand& c, CSequence& seq) { EncodeHN(c, seq, 0x19, 0x18); }
void Encode3(const CCommand& c, CSequence& seq) { EncodeHN(c, seq, 0x13, 0x0E); }

// Type 4: the address group of types 2 and 3, then a speed frame and a
// command frame at 4800 baud.
void Encode4(const CCommand& c, CSequence& seq)
{
    // Stays 0 for the releases 201 to 210 and for 109 and 110, which are not in the table; the two
    // frames are sent all the same.
    std::uint8_t q = 0x00;
    if (c.code == 211)
        q = 0x01;
    else if (const auto p = Lookup({{101, 0x04}, {102, 0x08}, {103, 0x02}, {104, 0x01}, {105, 0x10}, {106, 0x20},
                                    {107, 0x40}, {108, 0x80}},
                                   c.code))
        q = *p;
    // The speed and command frames count addresses from 0, while the address group below carries
    // the address as given: camera 1 is 00 here and 01 there.
    const std::uint8_t a = Low8(c.address - 1);
    const std::uint8_t v = Low8(c.speed);
    Bytes speed{0x02, a, 0x0E, v, v, 0};
    // The sum covers the start byte too. Address 1 at speed 50 gives 02 00 0E 32 32 and the sum
    // 74.
    speed[5] = Sum(speed, 0, 4);
    Bytes command{0x02, a, 0x01, q, 0x00, 0};
    command[5] = Sum(command, 0, 4);
    // The automatic codes go out without the address group and so need no parity changes.
    if (c.code == 111 || c.code == 211) {
        seq.Line(k4800N1);
        seq.Write(speed);
        seq.Write(command);
        return;
    }
    seq.Line(k9600M1);
    seq.Line(k9600M1);
    seq.Write({0x88});
    seq.Line(k9600S1);
    seq.Write({Low8(c.address), 0x16, 0x80});
    seq.Line(k9600M1);
    seq.Write({0x88});
    // The address group ran at 9600 baud, so the line must change before the frames that follow.
    seq.Line(k4800N1);
    seq.Write(speed);
    seq.Line(k4800N1);
    seq.Write(command);
}

void Encode5(const CCommand& c, CSequence& seq)
{
    // The releases 201 to 210 have no entry, so letting go of a button gives no steps; only the
    // automatic mode has a release of its own.
    const auto q = Lookup({{101, 0x00}, {102, 0x01}, {103, 0x02}, {104, 0x03}, {105, 0x09}, {106, 0x08},
                           {107, 0x04}, {108, 0x05}, {109, 0x07}, {110, 0x06}, {111, 0x0F}, {211, 0x0E}},
                          c.code);
    if (!q)
        return;
    seq.Line(k2400O1);
    // Address 1 becomes 80 and address 64 becomes BF, so the top bit marks the address byte; the
    // command bytes in the table all have it clear.
    seq.Write({Low8(c.address + 0x7F), *q});
}

void Encode6(const CCommand& c, CSequence& seq)
{
    // As in type 5, the releases 201 to 210 have no letter and give no steps. Address 3 with code
    // 101 sends AA 03 55 04.
    const auto q = Lookup({{101, 'U'}, {102, 'D'}, {103, 'L'}, {104, 'R'}, {105, 'T'}, {106, 'W'},
                           {107, 'N'}, {108, 'F'}, {109, 'C'}, {110, 'O'}, {111, 'A'}, {211, 'S'}},
                          c.code);
    if (!q)
        return;
    seq.Line(k9600N1);
    seq.Write({0xAA, Low8(c.address), *q, 0x04});
}

// Type 7 carries no address: one decoder per line.
void Encode7(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600E1);
    // Only the values 0 to 3 are sent, so any speed from 3 upwards goes out as 3.
    const std::uint8_t v = Low8(std::clamp(c.speed, 0, 3));
    if (const auto q = Lookup({{101, 0x03}, {102, 0x04}, {103, 0x01}, {104, 0x00}, {107, 0x09}, {108, 0x0A},
                               {109, 0x0C}, {110, 0x0D}},
                              c.code)) {
        seq.Write({0x83, 0x45, *q, v});
        return;
    }
    switch (c.code) {
    case 105: seq.Write({0x82, 0x45, 0x06}); return;
    case 106: seq.Write({0x82, 0x45, 0x07}); return;
    case 111: seq.Write({0x83, 0x45, 0x1E, 0x00}); return;
    case 211: seq.Write({0x83, 0x45, 0x1E, 0x01}); return;
    default: break;
    }
    // Only 201 to 210 get this far: every press and 211 returned above. The two directions of an
    // axis share an entry, so 203 and 204 both pick index 1. A code let through by mistake would
    // read outside the array.
    const std::uint8_t r[] = {0x05, 0x02, 0x08, 0x0B, 0x0E};
    seq.Write({0x82, 0x45, r[(c.code - 201) / 2]});
}

void Encode8(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    struct Row {
        int code;
        std::uint8_t q, d, k;
    };
    static const Row kRows[] = {
        {101, 0x47, 0x09, 0x52}, {102, 0x48, 0x09, 0x53}, {103, 0x45, 0x09, 0x50}, {104, 0x46, 0x09, 0x51},
        {105, 0x4D, 0x09, 0x58}, {106, 0x4E, 0x09, 0x59}, {109, 0x49, 0x09, 0x54}, {110, 0x4A, 0x09, 0x55},
        {111, 0x5D, 0x01, 0x60}, {201, 0x48, 0x00, 0x4A}, {202, 0x48, 0x00, 0x4A}, {203, 0x48, 0x00, 0x4A},
        {204, 0x48, 0x00, 0x4A}, {205, 0x4A, 0x00, 0x4C}, {206, 0x4A, 0x00, 0x4C}, {209, 0x4A, 0x00, 0x4C},
        {210, 0x4A, 0x00, 0x4C}, {211, 0x45, 0x00, 0x47},
    };
    for (const Row& r : kRows) {
        if (r.code == c.code) {
            seq.Write({0xF6, r.q, 0x00, Low8(c.address), r.d, 0x01, r.k});
            return;
        }
    }
    // Reached by 107, 108, 207 and 208, which have no row.
    seq.Write(Zeros(7));
}

void Encode9(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    // The speed is limited, not scaled: 50 stays 50 and 100 becomes 64. It fills only the byte of
    // the axis that moves, or both in automatic mode; the other holds 1.
    const std::uint8_t sp = Low8(std::clamp(c.speed, 1, 64));
    struct Row {
        int code;
        std::uint8_t c1, c2, p, t;
    };
    const Row rows[] = {
        {101, 0x00, 0x08, 0x01, sp}, {102, 0x00, 0x10, 0x01, sp}, {103, 0x00, 0x04, sp, 0x01},
        {104, 0x00, 0x02, sp, 0x01}, {105, 0x00, 0x20, 0x01, 0x01}, {106, 0x00, 0x40, 0x01, 0x01},
        {107, 0x01, 0x00, 0x01, 0x01}, {108, 0x02, 0x00, 0x01, 0x01}, {111, 0x00, 0x1E, sp, sp},
    };
    std::optional<Row> row;
    for (const Row& r : rows) {
        if (r.code == c.code)
            row = r;
    }
    // These releases share a frame whose two command bytes are 0. That leaves 109, 110, 209 and
    // 210 without a row, and they send eleven zeros.
    if (!row && (InRange(c.code, 201, 208) || c.code == 211))
        row = Row{c.code, 0x00, 0x00, 0x01, 0x01};
    if (!row) {
        seq.Write(Zeros(11));
        return;
    }
    Bytes f{0xA0, Low8(c.address), 0x00, row->c1, row->c2, row->p, row->t, 0x44, 0xFF, 0xAF, 0};
    // The complement of the sum of bytes 1 to 8, without the start byte and the AF. Address 1 with
    // code 105 sums to 166 in hexadecimal; the low byte 66 gives 99.
    f[10] = static_cast<std::uint8_t>(~Sum(f, 1, 8));
    seq.Write(f);
}

void Encode10(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    std::optional<std::uint8_t> q = Lookup({{101, 0x00}, {102, 0x01}, {103, 0x02}, {104, 0x03}, {105, 0x09},
                                            {106, 0x08}, {109, 0x04}, {110, 0x05}, {111, 0x0E}, {211, 0x0F}},
                                           c.code);
    // 211 already has its own byte from the table, and the test on q keeps it. The other releases
    // share FF, except 207 and 208, which send zeros like their presses.
    if (!q && IsRelease(c.code) && c.code != 207 && c.code != 208)
        q = 0xFF;
    if (!q) {
        seq.Write(Zeros(6));
        return;
    }
    seq.Write({0xF5, 0xAA, Low8(c.address), 0x20, *q, 0x55});
}

void Encode11(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    // The speed goes out unscaled, its low 8 bits only: 50 is sent as 32 in hexadecimal.
    const std::uint8_t sp = Low8(c.speed);
    std::uint8_t d1 = 0, d2 = 0, p = 0, t = 0;
    switch (c.code) {
    case 101: d2 = 0x08; t = sp; break;
    case 102: d2 = 0x10; t = sp; break;
    case 103: d2 = 0x04; p = sp; break;
    case 104: d2 = 0x02; p = sp; break;
    case 105: d2 = 0x20; break;
    case 106: d2 = 0x40; break;
    case 107: d1 = 0x02; break;
    case 108: d1 = 0x01; break;
    case 109: d1 = 0x08; break;
    case 110: d1 = 0x04; break;
    case 111: d1 = 0x20; break;
    // Pan and tilt releases keep the speed of their axis but set no motion bit. The releases from
    // 205 on leave all four bytes 0.
    case 201:
    case 202: t = sp; break;
    case 203:
    case 204: p = sp; break;
    default: break;
    }
    Bytes f{0xA0, Low8(c.address - 1), d1, d2, p, t, 0xAF, 0};
    // Exclusive or over all seven bytes before it, start byte included. Address 1 with code 105
    // gives A0 00 00 20 00 00 AF and the check byte 2F.
    for (std::size_t i = 0; i < 7; ++i)
        f[7] ^= f[i];
    seq.Write(f);
}

void Encode12(const CCommand& c, CSequence& seq)
{
    seq.Line(k2400N1);
    // A release matches no case and sends these zeros. The caller's speed is not used: pan and
    // tilt carry a fixed 3F.
    std::uint8_t c1 = 0, c2 = 0, p = 0, t = 0;
    switch (c.code) {
    case 101: c2 = 0x08; t = 0x3F; break;
    case 102: c2 = 0x10; t = 0x3F; break;
    case 103: c2 = 0x04; p = 0x3F; break;
    case 104: c2 = 0x02; p = 0x3F; break;
    case 105: c2 = 0x20; break;
    case 106: c2 = 0x40; break;
    case 107: c1 = 0x01; break;
    case 108: c2 = 0x80; break;
    case 109: c1 = 0x04; break;
    case 110: c1 = 0x02; break;
    case 111:
        // One button for both: the first press runs the pattern, the next
        // one stops it.
        if (c.state.pelcoToggle)
            c2 = 0x23;
        // Only a press flips the flag. The release 211 sends the all-zero command without touching
        // it, so letting go of the button does not disturb the alternation.
        c.state.pelcoToggle = !c.state.pelcoToggle;
        break;
    default: break;
    }
    Bytes f{0xFF, Low8(c.address), c1, c2, p, t, 0};
    // The start byte FF is left out: address 1 with code 101 sums 01 00 08 00 3F to 48.
    f[6] = Sum(f, 1, 5);
    seq.Write(f);
}

void Encode13(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    const std::uint8_t a = Low8(0x80 + c.address);
    // Speeds 0 to 100 become 0 to 20 for pan and tilt; 50 gives 10.
    const std::uint8_t ps = Low8(c.speed / 5);
    // Speeds 0 to 100 become 0 to 7, which is added to the command's 20 or 30 below; 50 gives 3.
    // The wider type keeps the product from overflowing.
    const std::uint8_t z = Low8(static_cast<long long>(c.speed) * 7 / 100);
    switch (c.code) {
    case 101: seq.Write({a, 0x01, 0x06, 0x01, 0x00, ps, 0x03, 0x01, 0xFF}); return;
    case 102: seq.Write({a, 0x01, 0x06, 0x01, 0x00, ps, 0x03, 0x02, 0xFF}); return;
    case 103: seq.Write({a, 0x01, 0x06, 0x01, ps, 0x00, 0x01, 0x03, 0xFF}); return;
    case 104: seq.Write({a, 0x01, 0x06, 0x01, ps, 0x00, 0x02, 0x03, 0xFF}); return;
    // One stop serves both axes: the speeds are 0 and both direction bytes are 03.
    case 201:
    case 202:
    case 203:
    case 204: seq.Write({a, 0x01, 0x06, 0x01, 0x00, 0x00, 0x03, 0x03, 0xFF}); return;
    // Zoom and focus commands are six bytes, padded to the nine of a pan
    // and tilt command.
    case 105: seq.Write({a, 0x01, 0x04, 0x07, Low8(0x20 + z), 0xFF, 0, 0, 0}); return;
    case 106: seq.Write({a, 0x01, 0x04, 0x07, Low8(0x30 + z), 0xFF, 0, 0, 0}); return;
    case 107: seq.Write({a, 0x01, 0x04, 0x08, Low8(0x30 + z), 0xFF, 0, 0, 0}); return;
    case 108: seq.Write({a, 0x01, 0x04, 0x08, Low8(0x20 + z), 0xFF, 0, 0, 0}); return;
    case 205:
    case 206: seq.Write({a, 0x01, 0x04, 0x07, 0x00, 0xFF, 0, 0, 0}); return;
    case 207:
    case 208: seq.Write({a, 0x01, 0x04, 0x08, 0x00, 0xFF, 0, 0, 0}); return;
    // The codes 109 to 111 and 209 to 211 have no command here and send zeros of a pan and tilt
    // command's length.
    default: seq.Write(Zeros(9)); return;
    }
}

// Types 14 and 15: a command frame and a speed frame of six bytes each.
void EncodeYaan(const CCommand& c, CSequence& seq, bool board)
{
    seq.Line(k4800N1);
    const std::uint8_t a = Low8(c.address);
    // Scaled to the full byte: 50 gives 127 and 100 gives 255.
    const std::uint8_t sp = Low8(static_cast<long long>(c.speed) * 255 / 100);
    auto frame = [a](std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
        Bytes f{0x02, a, b2, b3, b4, 0};
        f[5] = Sum(f, 0, 4);
        return f;
    };
    // Type 15 has its own pair of frames for automatic mode, so the case for 111 in the switch
    // below serves type 14 alone.
    if (!board && c.code == 111) {
        seq.Write(frame(0x0F, 0x03, 0x00));
        seq.Write(frame(0x0F, 0x01, sp));
        return;
    }
    std::uint8_t c1 = 0x01, c2 = 0x00, p = 0x00, t = 0x00;
    switch (c.code) {
    case 101: c2 = 0x04; t = sp; break;
    case 102: c2 = 0x08; t = sp; break;
    case 103: c2 = 0x02; p = sp; break;
    case 104: c2 = 0x01; p = sp; break;
    case 105: c2 = 0x20; p = t = sp; break;
    case 106: c2 = 0x10; p = t = sp; break;
    case 107: c2 = 0x40; p = t = sp; break;
    case 108: c2 = 0x80; p = t = sp; break;
    case 111: c1 = 0x0F; c2 = 0x30; p = sp; break;
    // The zeros match the usual length of the type: two frames in one write for type 14, one frame
    // for type 15.
    case 109:
    case 110:
    case 209:
    case 210: seq.Write(Zeros(board ? 12 : 6)); return;
    default: break;
    }
    Bytes f1 = frame(c1, c2, 0x00);
    const Bytes f2 = frame(0x0E, p, t);
    // Type 14 gets both frames in a single write of twelve bytes. Type 15 gets them as separate
    // writes, and the speed frame only for the pan and tilt codes, pressed or released.
    if (board) {
        f1.insert(f1.end(), f2.begin(), f2.end());
        seq.Write(f1);
        return;
    }
    seq.Write(f1);
    if (InRange(c.code, 101, 104) || InRange(c.code, 201, 204))
        seq.Write(f2);
}

void Encode14(const CCommand& c, CSequence& seq) { EncodeYaan(c, seq, true); }
void Encode15(const CCommand& c, CSequence& seq) { EncodeYaan(c, seq, false); }

void Encode16(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    std::optional<std::uint8_t> q = Lookup({{101, 0x01}, {102, 0x02}, {103, 0x04}, {104, 0x08}, {105, 0x10},
                                            {106, 0x0F}, {107, 0x0E}, {108, 0x0D}, {109, 0x02}, {110, 0x02},
                                            {111, 0x11}, {211, 0x12}},
                                           c.code);
    // Every press and 211 are in the table, so only 201 to 210 come here: pan and tilt releases
    // send 03, the others 07.
    if (!q)
        q = InRange(c.code, 201, 204) ? 0x03 : 0x07;
    Bytes f{0xF2, Low8(c.address), *q, 0x00, 0x00, 0x00, 0};
    // The start byte F2 is not summed: address 1 with code 101 gives 01 + 01 = 02.
    f[6] = Sum(f, 1, 5);
    seq.Write(f);
}

// VICON and PWT's automatic mode: the address as two bytes, high and low
// nibble.
std::uint8_t ViconHigh(int address) { return Low8(0x80 + address / 16); }
// Address 20 is 1 * 16 + 4 and goes out as 81 14.
std::uint8_t ViconLow(int address) { return Low8(0x10 + address % 16); }

void Encode17(const CCommand& c, CSequence& seq)
{
    seq.Line(k2400N1);
    const std::uint8_t a1 = ViconHigh(c.address), a2 = ViconLow(c.address);
    if (c.code == 111) {
        seq.Write({a1, a2, 0x04, 0x00, 0x00, 0x00});
        return;
    }
    // One bit is set per press, in the first byte for pan and tilt and in the second for the lens.
    // Releases, 211 included, leave both at 0. The speed is not sent.
    std::uint8_t c1 = 0, c2 = 0;
    switch (c.code) {
    case 101: c1 = 0x10; break;
    case 102: c1 = 0x08; break;
    case 103: c1 = 0x20; break;
    case 104: c1 = 0x40; break;
    case 105: c2 = 0x20; break;
    case 106: c2 = 0x40; break;
    case 107: c2 = 0x10; break;
    case 108: c2 = 0x08; break;
    case 109: c2 = 0x04; break;
    case 110: c2 = 0x02; break;
    default: break;
    }
    seq.Write({a1, a2, c1, c2, 0x0A, 0x00});
}

void Encode18(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    const char* x = nullptr;
    const char* y = nullptr;
    bool stop = false;
    switch (c.code) {
    case 101: x = "F"; y = "36A"; break;
    case 102: x = "F"; y = "36E"; break;
    case 103: x = "F"; y = "368"; break;
    case 104: x = "F"; y = "36C"; break;
    case 105: x = "7"; y = "228"; break;
    case 106: x = "7"; y = "22C"; break;
    case 107: x = "7"; y = "22A"; break;
    case 108: x = "7"; y = "22E"; break;
    default:
        if (InRange(c.code, 201, 204)) {
            x = "F";
            y = "364";
            stop = true;
        } else if (InRange(c.code, 205, 208)) {
            x = "7";
            y = "224";
            stop = true;
        }
        break;
    }
    // Codes 109 to 111 and 209 to 211 set no text. The 26 zeros are as long as the text built
    // below.
    if (!x) {
        seq.Write(Zeros(26));
        return;
    }
    std::string digits = "55";
    if (!stop) {
        // One digit, doubled: speed 50 gives "55", and 70 or more gives "77". A stop keeps the
        // fixed "55" whatever the speed.
        const char d = static_cast<char>('0' + std::min(c.speed / 10, 7));
        digits = std::string(2, d);
    }
    const int a = c.address;
    // The start character needs a literal of its own: joined to "AD", the two letters would be
    // read as more hexadecimal digits of the escape. Address 1 with code 101 at speed 100 gives
    // AD01;GCF:202136A:2022770 between the bytes 02 and 03.
    const std::string text = std::string("\x02") + "AD" + static_cast<char>('0' + a / 10 % 10) +
                             static_cast<char>('0' + a % 10) + ";GC" + x + ":2021" + y + ":2022" + digits + "0" + "\x03";
    seq.Write(Bytes(text.begin(), text.end()));
}

// Scales 0 to 100 to 0 to 239, so 50 gives 119. Negative speeds count as 0.
std::uint8_t Speed239(int speed) { return Low8(static_cast<long long>(std::max(speed, 0)) * 239 / 100); }

void Encode19(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    // The automatic codes use the two address bytes of VICON, padded to seven bytes, and carry no
    // sum.
    if (c.code == 111) {
        seq.Write({ViconHigh(c.address), ViconLow(c.address), 0x04, 0x00, 0x00, 0x00, 0x00});
        return;
    }
    if (c.code == 211) {
        seq.Write({ViconHigh(c.address), ViconLow(c.address), 0x00, 0x00, 0x0A, 0x00, 0x00});
        return;
    }
    const int press = IsRelease(c.code) ? c.code - 100 : c.code;
    // Codes 101 to 104 give 1 to 4, and from 105 on the numbers jump by four: 105 gives 9 and 110
    // gives 14.
    const std::uint8_t q = Low8(press - 100 + (press >= 105 ? 4 : 0));
    // A release repeats its press's command byte with speed 0, and that zero is all that tells the
    // two apart.
    Bytes f{0xFA, q, 0x00, Low8(c.address), IsPress(c.code) ? Speed239(c.speed) : std::uint8_t{0}, 0x00, 0};
    // Here the start byte is part of the sum: address 1 with code 201 gives FA + 01 + 00 + 01 =
    // FC.
    f[6] = Sum(f, 0, 5);
    seq.Write(f);
}

// Types 20 and 22: "*00", a kind, five payload bytes and the sum of the nine
// bytes before it as two hexadecimal digits; built in the processor's frame
// buffer.
Bytes TacFrame(CYTEncoderState& state, char kind, const std::array<std::uint8_t, 5>& payload)
{
    // A reference to the caller's buffer, which the next frame overwrites. The function therefore
    // returns a copy, since one command may queue several frames.
    auto& f = state.tacFrame;
    f[0] = '*';
    f[1] = '0';
    f[2] = '0';
    f[3] = static_cast<std::uint8_t>(kind);
    std::copy(payload.begin(), payload.end(), f.begin() + 4);
    unsigned sum = 0;
    // Only the low byte of the sum is written. The lens frame *00750900 adds up to 1BF in
    // hexadecimal and ends in "BF".
    for (int i = 0; i < 9; ++i)
        sum += f[static_cast<std::size_t>(i)];
    static const char kHex[] = "0123456789ABCDEF";
    f[9] = static_cast<std::uint8_t>(kHex[(sum >> 4) & 0x0F]);
    f[10] = static_cast<std::uint8_t>(kHex[sum & 0x0F]);
    return Bytes(f.begin(), f.end());
}

Bytes TacLens(CYTEncoderState& state, char lens) { return TacFrame(state, '7', {'5', '0', static_cast<std::uint8_t>(lens), '0', '0'}); }

void EncodeTac(const CCommand& c, CSequence& seq, bool v2)
{
    seq.Line(k9600N1);
    CYTEncoderState& st = c.state;
    const std::uint8_t v = Speed239(c.speed);
    // A direction frame is followed at once by one with direction 0. The payload mixes raw bytes
    // with characters: 0x00 and '0' (30 in hexadecimal) are different values here and must not be
    // exchanged. The address is not part of any frame.
    if (InRange(c.code, 101, 104)) {
        const auto d = static_cast<std::uint8_t>(c.code - 100);
        if (v2 && (c.code == 103 || c.code == 104))
            seq.Write(TacFrame(st, '6', {d, v, 0x00, v, 0x00}));
        else
            seq.Write(TacFrame(st, '6', {d, v, 0x00, '0', '0'}));
        seq.Write(TacFrame(st, '6', {0x00, '0', '0', '0', '0'}));
        return;
    }
    switch (c.code) {
    case 105:
    case 106:
    case 109:
    case 110:
        // 105 and 109 send the same lens character, as do 106 and 110; only the pause before the
        // closing '9' separates zoom from iris.
        seq.Write(TacLens(st, c.code == 105 || c.code == 109 ? '1' : '3'));
        // Zoom runs for a while before it is stopped; the iris steps at once.
        if (c.code == 105 || c.code == 106)
            seq.Pause(650);
        seq.Write(TacLens(st, '9'));
        return;
    case 107:
    case 108: {
        const char dir = c.code == 107 ? '6' : '5';
        seq.Write(TacLens(st, 'B'));
        seq.Write(TacLens(st, '9'));
        seq.Write(TacLens(st, dir));
        seq.Write(TacLens(st, dir));
        seq.Write(TacLens(st, '9'));
        return;
    }
    case 111:
        seq.Write(TacFrame(st, '7', {'5', '3', 'B', '0', '0'}));
        seq.Write(TacLens(st, '9'));
        return;
    // The press already sent its own ending, so every release, pan and tilt included, just sends
    // the '9' lens frame.
    default: seq.Write(TacLens(st, '9')); return;
    }
}

void Encode20(const CCommand& c, CSequence& seq) { EncodeTac(c, seq, false); }
void Encode22(const CCommand& c, CSequence& seq) { EncodeTac(c, seq, true); }

void Encode21(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    std::optional<std::uint8_t> q = Lookup({{101, 0x01}, {102, 0x02}, {103, 0x03}, {104, 0x04}, {105, 0x07},
                                            {106, 0x06}, {109, 0x0B}, {110, 0x0A}},
                                           c.code);
    // The releases 201 to 210 share the command 00. What remains, 107, 108, 111 and 211, sends
    // three zeros.
    if (!q && IsRelease(c.code) && c.code != 211)
        q = 0x00;
    if (!q) {
        seq.Write(Zeros(3));
        return;
    }
    seq.Write({0x7C, Low8(c.address), *q});
}

void Encode23(const CCommand& c, CSequence& seq)
{
    seq.Line(k9600N1);
    // This frame goes out before every command, so each command is two writes of eight bytes.
    seq.Write({0xFF, 0x30, 0x30, 0x00, 0x90, 0x30, 0xEF, 0x00});
    const std::uint8_t a = Low8(c.address);
    switch (c.code) {
    case 101: seq.Write({0xFF, 0x30, 0x30, 0x00, 0x60, 0x30, 0x31, 0xEF}); return;
    case 102: seq.Write({0xFF, 0x30, 0x30, 0x00, 0x60, 0x30, 0x32, 0xEF}); return;
    case 103: seq.Write({0xFF, 0x30, 0x30, 0x00, 0x60, 0x31, 0x30, 0xEF}); return;
    case 104: seq.Write({0xFF, 0x30, 0x30, 0x00, 0x60, 0x32, 0x30, 0xEF}); return;
    case 201:
    case 202:
    case 203:
    case 204: seq.Write({0xFF, 0x30, 0x30, 0x00, 0x60, 0x30, 0x30, 0xEF}); return;
    case 105: seq.Write({0xFF, 0x30, 0x30, 0x00, 0xA2, 0x31, 0xEF, 0x00}); return;
    case 106: seq.Write({0xFF, 0x30, 0x30, 0x00, 0xA2, 0x32, 0xEF, 0x00}); return;
    case 205:
    case 206: seq.Write({0xFF, 0x30, 0x30, 0x00, 0xA2, 0x30, 0xEF, 0x00}); return;
    case 107: seq.Write({0xFF, 0x30, 0x30, 0x00, 0xA1, 0x32, 0xEF, 0x00}); return;
    case 108: seq.Write({0xFF, 0x30, 0x30, 0x00, 0xA1, 0x33, 0xEF, 0x00}); return;
    // Only 109, 209, 210 and 111 carry the address; the frames that start with FF are the same for
    // every camera. The speed is not used in this protocol.
    case 109: seq.Write({0x88, a, 0x04, 0x80, 0x90, 0x30, 0xEF, 0x00}); return;
    case 209: seq.Write({0x88, a, 0x24, 0x80, 0x90, 0x30, 0xEF, 0x00}); return;
    case 210: seq.Write({0x88, a, 0x25, 0x80, 0x90, 0x30, 0xEF, 0x00}); return;
    case 111: seq.Write({0xA0, 0x01, a, 0x01, 0x00, 0x00, 0x00, 0x40}); return;
    default: seq.Write({0xFF, 0x30, 0x30, 0x00, 0xA1, 0x30, 0xEF, 0x00}); return;  // 110, 207, 208, 211
    }
}

using Encoder = void (*)(const CCommand&, CSequence&);

struct CProtocol {
    Encoder encode;
    const char* name;
};

// Indexed by type - 1, so the order of the rows is the protocol numbering: a row added or moved in
// the middle would change the type of those after it. Types 1 and 23 have an empty name.
const CProtocol kProtocols[kLastYTType] = {
    {Encode1, ""},          {Encode2, "HN4201"},    {Encode3, "HN4203"},     {Encode4, "ALEC6319"},
    {Encode5, "PIH-1016"},  {Encode6, "TLAB011"},   {Encode7, "TK-C675"},    {Encode8, "RM110"},
    {Encode9, "EIA"},       {Encode10, "KRE302"},   {Encode11, "PELCO-P"},   {Encode12, "PELCO-D"},
    {Encode13, "SONY"},     {Encode14, "YAAN-BOARD"}, {Encode15, "YAAN-BALL"}, {Encode16, "HC2030"},
    {Encode17, "VICON"},    {Encode18, "WV-CSR"},   {Encode19, "PWT"},       {Encode20, "TAC_PTZ"},
    {Encode21, "NES2000M"}, {Encode22, "TAC_2.0"},  {Encode23, ""},
};

}  // namespace

const char* YTProtocolName(int type)
{
    // The range is tested before the table is read, so any number may be passed.
    if (type < kFirstNamedYTType || type >= kFirstNamedYTType + kNamedYTTypes)
        return "";
    return kProtocols[type - 1].name;
}

bool IsYTCommandCode(int code) { return IsPress(code) || IsRelease(code); }

std::vector<CYTStep> EncodeYTCommand(int type, int address, int speed, int code, CYTEncoderState& state)
{
    // The encoders rely on this test: it keeps the table index in range and spares them codes
    // outside 101 to 111 and 201 to 211. The address is not checked here.
    if (type < kFirstYTType || type > kLastYTType || !IsYTCommandCode(code))
        return {};
    CSequence seq;
    kProtocols[type - 1].encode(CCommand{address, speed, code, state}, seq);
    return seq.Steps();
}
