/*
 * One function formats history rows as text, the other writes ready bytes to a path and puts the
 * cause of a failure into words; neither keeps state.
 */
#include "im/MsgHisExport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/TextConv.h"

std::string MsgHisExportText(const std::vector<MsgHisRow>& rows)
{
    const std::string from = PW2A(L"发信人：");
    const std::string to = PW2A(L"收信人：");
    const std::string time = PW2A(L"时间：");
    std::string out;
    for (const MsgHisRow& r : rows) {
        // A row becomes two CRLF lines: sender, receiver and time separated by tabs, then the
        // message text.
        out += from + r.sender + "\t" + to + r.receiver + "\t" + time + r.time + "\r\n";
        out += r.text + "\r\n";
    }
    return out;
}

bool WriteMsgHisExport(const std::wstring& path, const std::string& bytes, std::wstring& reason)
{
    const auto why = [&reason](int error) {
        reason = UTF82WCS(std::strerror(error));
        return false;
    };
    errno = 0;
    // Binary mode leaves the CRLF pairs in the bytes as they are; text mode on Windows would add a
    // second CR.
    std::FILE* file = std::fopen(WCS2FSPath(path).c_str(), "wb");
    if (!file)
        return why(errno);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    // The close flushes: a full disk shows here as often as in the write.
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    // The close runs even after a failed write or flush, so the handle is released on each path.
    // The codes saved above survive it, and the earliest failure is the one reported.
    const bool closed = std::fclose(file) == 0;
    if (!written)
        return why(writeError ? writeError : EIO);
    if (!flushed)
        return why(flushError ? flushError : EIO);
    if (!closed)
        return why(errno ? errno : EIO);
    reason.clear();
    return true;
}
