#pragma once
// Byte streams for binary wire records. Every multi-byte number written with
// operator<< goes out in network byte order, and every string travels as
// [u32 big-endian L = text bytes + 1][text][NUL]: the command packet, the
// handshake answers and the records of the other libraries all share this
// encoding, so a peer can read any of them with the same rules.
//
// Neither class locks: one thread uses a stream at a time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/KVBaseExport.h"

// A growing output stream. The buffer comes from std::malloc and grows with
// std::realloc; a stream built with owns = false leaves the buffer to whoever
// took it from GetData, who releases it with std::free.
class KVBASE_API CDataOutPacket {
public:
    explicit CDataOutPacket(bool owns = true, int size = 1024);
    virtual ~CDataOutPacket();

    CDataOutPacket(const CDataOutPacket&) = delete;
    CDataOutPacket& operator=(const CDataOutPacket&) = delete;

    // Back to the start; capacity and ownership stay.
    void Reset();
    int GetLength() const;
    unsigned char* GetData() const;
    // Bytes allocated; 0 after an allocation failure.
    int GetCapacity() const;

    // Host byte order, for records that both ends build on the same machine.
    // Write64 writes 4 bytes, like Write32: the records that use it carry a
    // 32-bit quantity.
    void Write8(unsigned char v);
    void Write16(unsigned short v);
    void Write32(std::uint32_t v);
    void Write64(std::uint32_t v);

    void WriteData(const unsigned char* data, unsigned int len);
    void WriteData(const char* data, unsigned int len);
    // The string encoding of the first len bytes of s.
    void WriteString(const char* s, unsigned int len);

    CDataOutPacket& operator<<(unsigned char v);
    CDataOutPacket& operator<<(bool v);
    CDataOutPacket& operator<<(unsigned short v);
    CDataOutPacket& operator<<(std::uint32_t v);
    // The text up to its first NUL; a null pointer writes the empty string.
    CDataOutPacket& operator<<(const char* s);
    CDataOutPacket& operator<<(const std::string& s);

    // Leaves room for a field that is filled in later: returns the cursor and
    // moves it n bytes on. The room is made inside the buffer (zero-filled), so
    // the skipped bytes are always ours; a pointer returned here is only good
    // until the next write that grows the buffer.
    unsigned char* Skip(int n);
    // Moves the cursor to p and returns the previous cursor. A p outside the
    // buffer is refused: the cursor stays and is returned.
    unsigned char* SetCursor(unsigned char* p);

private:
    // Makes room for n more bytes; false (and the content dropped) when
    // memory cannot be had.
    bool Reserve(std::size_t n);
    void Append(const void* data, std::size_t n);

    unsigned char* m_start = nullptr;
    int m_capacity = 0;
    unsigned char* m_cursor = nullptr;
    bool m_owns = true;
};

// A reading cursor over a caller's buffer, which must outlive it. Every read
// checks that enough bytes remain before it touches them: short input reads
// as 0, false or "" and never moves the cursor past the end.
class KVBASE_API CDataInPacket {
public:
    CDataInPacket(const char* data, int len);
    CDataInPacket(const unsigned char* data, int len);

    int GetLength() const;

    // Host byte order; 0 and no move when too few bytes remain. Read64 reads
    // 4 bytes, the mirror of CDataOutPacket::Write64.
    unsigned char Read8();
    unsigned short Read16();
    std::uint32_t Read32();
    std::uint32_t Read64();

    CDataInPacket& operator>>(unsigned char& v);
    CDataInPacket& operator>>(bool& v);
    CDataInPacket& operator>>(unsigned short& v);
    CDataInPacket& operator>>(std::uint32_t& v);

    // One encoded string. A malformed one (length 0, longer than the bytes
    // that follow, or not ending in NUL) reads as "" and consumes only its
    // length word.
    CDataInPacket& operator>>(std::string& s);
    // Points into the buffer at the text (valid while the buffer lives); ""
    // for a malformed string.
    CDataInPacket& operator>>(const char*& s);
    // Copies the text and its NUL into dest, which holds destSize bytes. A
    // malformed string gives "" and false, as above. A valid string that does
    // not fit gives "" and false and is left unread, so that the caller can
    // take it whole into a std::string instead; it is never cut.
    bool ReadString(char* dest, std::size_t destSize);
    template <std::size_t N>
    CDataInPacket& operator>>(char (&dest)[N])
    {
        ReadString(dest, N);
        return *this;
    }

    // The rest of the buffer: len = bytes remaining, null when none remain.
    // The cursor does not move.
    const unsigned char* ReadData(int& len) const;
    // Moves the cursor back by n bytes, at most to the start; returns how far
    // it moved.
    int Forward(int n);

private:
    std::size_t Remaining() const;
    bool Take(void* out, std::size_t n);
    // Validates the string at the cursor; on success gives the text and the
    // counted length L. Consumes the length word whenever one is present.
    bool PeekString(const char*& text, std::size_t& counted);

    const unsigned char* m_start = nullptr;
    const unsigned char* m_cursor = nullptr;
    int m_length = 0;
};
