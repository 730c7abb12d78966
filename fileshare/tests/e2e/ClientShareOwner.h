#pragma once
// A host of the share database over a real server client, for the scenario
// test and the sharing peer program.
#include <atomic>
#include <memory>
#include <string>

#include "ShareFileMgr.h"
#include "interfaces/IKVMTC2S.h"

// The share database's server commands go out through the server client,
// from whichever thread makes them; the files registered are counted.
class CClientShareOwner : public IShareFileOwner {
public:
    CClientShareOwner(IKVMTC2S& client, std::wstring download, std::wstring lists)
        : m_client(client), m_download(std::move(download)), m_lists(std::move(lists))
    {
    }
    std::wstring GetShareFileFolder() override { return m_download; }
    std::wstring GetListFolder() override { return m_lists; }
    void AddP2PFile(CCmdPacket& packet) override
    {
        if (packet.GetAttrib("filetype") != "dir")
            ++registeredFiles;
        m_client.AddP2PFile(packet);
    }
    void DelP2PFile(CCmdPacket& packet) override { m_client.DelP2PFile(packet); }
    void SendUserData(std::uint32_t, CCmdPacket&) override {}
    bool IsDownloading(const std::wstring&) override { return false; }
    std::unique_ptr<IShareUpload> StartUpload(std::uint32_t, std::uint32_t, const std::wstring&) override
    {
        return nullptr;
    }
    void OnFileShared(const CShareFile&) override { ++shared; }
    void OnFoldersLoaded() override {}

    std::atomic<int> shared{0};
    std::atomic<int> registeredFiles{0};

private:
    IKVMTC2S& m_client;
    std::wstring m_download;
    std::wstring m_lists;
};
