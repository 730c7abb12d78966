#pragma once
// Folders, files and a host for the file-sharing tests.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DownloadFile.h"
#include "base/CmdPacket.h"
#include "base/TextConv.h"

// A folder of the test's own, removed with everything in it at the end.
class CTempFolder {
public:
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fileshare-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~CTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // The folder with a trailing '/' (wide, as the engine takes it).
    std::wstring W() const { return FSPath2WCS(m_path) + L"/"; }
    std::string N(const std::string& name = "") const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Bytes that differ from one offset to the next and from one seed to the
// next, so that a block written at the wrong place shows.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed = 1)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a command prints on its standard output.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The content hash of a file as OpenSSL's own MD4 computes it over the
// parts, for comparing with ours.
inline std::string OpensslContentHash(const std::string& path, const std::string& scratch)
{
    const std::string bytes = ReadFile(path);
    const std::size_t part = 1048576;
    std::string digests;
    std::size_t at = 0;
    std::size_t parts = 0;
    do {
        const std::size_t take = std::min(part, bytes.size() - at);
        WriteFile(scratch, bytes.substr(at, take));
        digests += RunCommand("openssl dgst -md4 -provider legacy -binary " + scratch);
        at += take;
        ++parts;
        if (take < part)
            break;
    } while (true);
    if (parts > 1) {
        WriteFile(scratch, digests);
        digests = RunCommand("openssl dgst -md4 -provider legacy -binary " + scratch);
    }
    std::string hex;
    const char* digits = "0123456789ABCDEF";
    for (unsigned char c : digests) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The engine and host of a download: the folders and what went to the
// server.
class CFakeDownloadHost : public IDownloadFileHost {
public:
    CFakeDownloadHost(std::wstring cache, std::wstring completed)
        : cacheFolder(std::move(cache)), completedFolder(std::move(completed))
    {
    }
    std::wstring GetCacheFolder() override { return cacheFolder; }
    std::wstring GetCompletedFolder() override { return completedFolder; }
    void AddP2PFile(CCmdPacket& packet) override { added.push_back(packet); }
    void DelP2PFile(CCmdPacket& packet) override { deleted.push_back(packet); }
    void GetP2PSource(const std::string& hash) override { sourceAsks.push_back(hash); }
    void PauseTransfers(const std::wstring&) override {}
    void ResumeTransfers(const std::wstring&) override {}
    void StopTransfers(const std::wstring&) override { ++stops; }
    std::uint32_t GetTransferRate(const std::wstring&) override { return 0; }
    void RedrawDownload(CDownloadFile&) override {}

    std::wstring cacheFolder;
    std::wstring completedFolder;
    std::vector<CCmdPacket> added;
    std::vector<CCmdPacket> deleted;
    std::vector<std::string> sourceAsks;
    int stops = 0;
};
