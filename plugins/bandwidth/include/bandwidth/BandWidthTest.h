#pragma once
// What the bandwidth-test window decides, without its window: the start of
// a test (upstream, then downstream), the log lines and value fields of each
// stage, the ratings, and whether the prompt after sign-in is shown, with
// its setting NoAutoCheck of section "BandWidth" in VUVIVI.INI (non-zero:
// never prompt).
//
// Threads: the user-interface thread (the loop given) for every method and
// for the view's calls; the test threads report back through this object's
// token.
#include <cstdint>
#include <memory>
#include <string>

#include "bandwidth/BandWidthThread.h"
#include "base/ThreadLoop.h"
#include "ini/IniFile.h"

class IBandWidthView {
public:
    virtual void SetLog(const std::wstring& text) = 0;
    // id: 10002-10007, the averages, minima and maxima.
    virtual void SetField(int id, const std::wstring& text) = 0;
    // red: a rating (drawn red); otherwise an empty line.
    virtual void SetRating(const std::wstring& text, bool red) = 0;

protected:
    ~IBandWidthView() = default;
};

class CBandWidthTest {
public:
    CBandWidthTest(IThreadLoop& loop, IBandWidthView& view, std::wstring iniPath, std::uint32_t testMs = 5000,
                   int seconds = 15);
    ~CBandWidthTest();

    void SetServer(const char* ip, int port);
    // "带宽测试": nothing while a test runs or without a server.
    void Start();
    bool Testing() const { return m_thread != nullptr; }
    // The window's release: ends a test at once.
    void Release();

    // The prompt after sign-in: true when it is to be shown now (it is then
    // open until PromptClosed); false while it is open or NoAutoCheck is set.
    bool OpenPrompt();
    bool PromptOpen() const { return m_promptOpen; }
    // Stores the box's state; "确定" starts a test.
    void PromptClosed(bool ok, bool noMore);
    bool NoAutoCheck() const;

    const std::wstring& Log() const { return m_log; }
    const std::wstring& Rating() const { return m_rating; }

    // kbps: the average / 1024, truncated.
    static std::wstring GetQualityText(std::uint64_t kbps, int mode);

private:
    void StartMode(int mode);
    void OnProgress(int stage, std::uint64_t value);
    void AddLine(const std::wstring& line);
    void EndThread();

    IBandWidthView& m_view;
    CIniFile m_ini;
    const std::uint32_t m_testMs;
    const int m_seconds;
    std::string m_ip;
    std::uint16_t m_port = 0;
    std::unique_ptr<CBandWidthThread> m_thread;
    std::wstring m_log;
    std::wstring m_rating;
    bool m_promptOpen = false;
    CLoopToken m_token;  // last: goes first
};
