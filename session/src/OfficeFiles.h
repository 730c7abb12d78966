#pragma once
// The decisions behind the office-file send and the voice mail that
// travels as an office file: the list of files to send, the note, the
// electronic seal's rule and the voice mail's file name. No window; any
// thread (one list per dialog).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The upload carries a file's length in 32 bits: 4 GiB and more cannot go.
inline constexpr std::uint64_t kOfficeFileLimit = 0x100000000ull;
// What the note box takes.
inline constexpr std::size_t kNoteMaxChars = 250;

enum class EOfficeAdd { Added, Missing, Empty, Listed, TooLarge };

struct tagOfficeRow {
    std::wstring path;
    std::uint64_t size = 0;
};

class COfficeFileList {
public:
    // Sizes are read in 64 bits. A path listed already (letter case aside)
    // is not listed twice; a missing or empty file is left out quietly; a
    // file of 4 GiB or more is refused (the caller says so).
    EOfficeAdd Add(const std::wstring& path);
    const std::vector<tagOfficeRow>& Rows() const { return m_rows; }
    std::vector<std::wstring> Paths() const;
    bool Empty() const { return m_rows.empty(); }

private:
    std::vector<tagOfficeRow> m_rows;
};

// The box that refuses a file of 4 GiB or more.
std::wstring TooLargeText(const std::wstring& path);

enum class ENoteCheck { Ok, Empty, TooLong };
// A note of blanks only is empty; trimmed := the note without the blanks
// around it.
ENoteCheck CheckNote(const std::wstring& note, std::wstring& trimmed);

// The seal tool takes Word documents of the old format: ".doc" in any
// case, and only while the tool is there.
bool CanSeal(const std::wstring& path, bool toolPresent);

// One part of a voice mail's name from the server's nickname or department
// (ANSI): separators, control characters and leading dots become "_", and
// the part keeps at most 64 bytes of the file name, so the name stays in
// the recording folder.
std::wstring VoiceMailNamePart(const std::string& ansi);
// folder/nickname-depart-time.kva; a name already taken gets "(1)", "(2)"
// ... before ".kva", so a second recording in the same second keeps the
// first.
std::wstring VoiceMailPath(const std::wstring& folder, const std::string& nickname, const std::string& depart,
                           const std::tm& localTime);
