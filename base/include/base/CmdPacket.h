#pragma once
// The command record of the suite: every command and notification between a
// client and the servers, and every command one client relays to another, is
// one CCmdPacket. It holds named text attributes in byte-wise key order and at
// most one opaque data block.
//
// Text form: "<" key "=" value ">" for every attribute in key order, nothing
// between. A ">" inside a value travels as "/:}" (keys are never escaped).
// Binary form (the payload of one frame):
//   [u32 big-endian N = text length + 1][text][NUL][data block, no length]
//
// A packet does no I/O and holds no lock: it is built, sent or parsed and
// dropped by one thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/KVBaseExport.h"

class KVBASE_API CCmdPacket {
public:
    CCmdPacket();
    CCmdPacket(const std::string& vud, const std::string& cmd, std::uint32_t fromuid, std::uint32_t touid);
    // From the binary form, as SetData on an empty packet.
    CCmdPacket(const char* data, std::uint32_t len);
    // Copies are independent: they never share a data block.
    CCmdPacket(const CCmdPacket& other);
    CCmdPacket& operator=(const CCmdPacket& other);
    CCmdPacket(CCmdPacket&& other) noexcept;
    CCmdPacket& operator=(CCmdPacket&& other) noexcept;
    ~CCmdPacket();

    void SetVud(const std::string& vud);
    std::string GetVud() const;
    void SetCmd(const std::string& cmd);
    std::string GetCmd() const;
    void SetFromUID(std::uint32_t uid);
    std::uint32_t GetFromUID() const;
    // 0 where no single receiver is meant.
    void SetToUID(std::uint32_t uid);
    std::uint32_t GetToUID() const;

    // Replaces any earlier value of the key; ">" is stored as "/:}".
    void PutAttrib(const std::string& key, const std::string& value);
    // The value with "/:}" turned back into ">"; "" when absent.
    std::string GetAttrib(const std::string& key) const;

    // Numbers travel as decimal text: UL as unsigned ("%u"); UN, US and UC as
    // signed ("%d"), so an UN of 2^31 or more is written negative; BL as "1"
    // or "0".
    void PutAttribUL(const std::string& key, std::uint32_t value);
    void PutAttribUN(const std::string& key, unsigned int value);
    void PutAttribUS(const std::string& key, unsigned short value);
    void PutAttribUC(const std::string& key, unsigned char value);
    void PutAttribBL(const std::string& key, bool value);

    // The stored text read as an unsigned 32-bit decimal: leading white space
    // skipped, an optional sign ("-" negates modulo 2^32), digits up to the
    // first non-digit; no digits read 0, more than 4294967295 reads
    // 4294967295. US and UC keep the low 16 and 8 bits; BL is true when the
    // low 8 bits are not 0. A missing key reads 0 / false.
    std::uint32_t GetAttribUL(const std::string& key) const;
    unsigned int GetAttribUN(const std::string& key) const;
    unsigned short GetAttribUS(const std::string& key) const;
    unsigned char GetAttribUC(const std::string& key) const;
    bool GetAttribBL(const std::string& key) const;

    // Replaces the data block with a copy of len bytes; a null pointer or a
    // length of 0 keeps the existing block. When memory cannot be had the
    // packet is left without a block.
    void PutAttribDT(const char* data, std::uint32_t len);
    // The packet's own block (it keeps ownership); null and 0 when none.
    char* GetAttribDT(std::uint32_t& len) const;
    char* GetAttribDT(int* len) const;

    std::string GetString() const;
    // Replaces the attributes with those of a text form. An empty text changes
    // nothing; parsing stops at the first item without "<", "=" or ">" and
    // keeps what came before. The data block is not touched.
    void SetString(const std::string& text);

    // The binary form in a new buffer (release with delete[]); its length, or
    // 0 and *out = null when memory cannot be had.
    std::uint32_t GetData(char** out) const;
    // Parses a binary form. A text field that is malformed (length 0, longer
    // than the bytes given, not ending in NUL) leaves the attributes as they
    // were; the bytes after the text field (after the length word when it is
    // malformed, all of them when fewer than 4) become the data block.
    void SetData(const char* data, std::uint32_t len);
    void SetData(const std::string& text, const char* data, std::uint32_t len);

private:
    std::uint32_t GetNumber(const std::string& key) const;
    void PutRaw(const std::string& key, std::string value);

    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned: the key order peers see in the text form.
    std::map<std::string, std::string> m_attribs;
    std::unique_ptr<char[]> m_data;
    std::uint32_t m_dataLen = 0;
};
