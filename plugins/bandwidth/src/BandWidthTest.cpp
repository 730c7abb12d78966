/*
 * Runs a bandwidth test in two passes, upstream then downstream, and turns the stages each pass
 * reports into log lines, fields and a rating. Start clears the view and begins the first pass;
 * OnProgress handles the reports, and the end of the upstream pass starts the downstream one. A
 * non-null m_thread is what marks a test as running, so each way a pass ends goes through
 * EndThread.
 */
#include "bandwidth/BandWidthTest.h"

#include <cstdio>

namespace {

const std::wstring kSection = L"BandWidth";

std::wstring Kilo(std::uint64_t bits)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%.1f", static_cast<double>(bits) / 1024);
    return text;
}

}  // namespace

CBandWidthTest::CBandWidthTest(IThreadLoop& loop, IBandWidthView& view, std::wstring iniPath, std::uint32_t testMs,
                               int seconds)
    : m_view(view), m_ini(std::move(iniPath)), m_testMs(testMs), m_seconds(seconds), m_token(loop)
{
}

CBandWidthTest::~CBandWidthTest()
{
    // The thread holds a reference to m_token, which is destroyed before the other members, so it
    // has to be ended here first.
    Release();
}

void CBandWidthTest::Release()
{
    m_token.Cancel();
    EndThread();
}

void CBandWidthTest::SetServer(const char* ip, int port)
{
    m_ip = ip != nullptr ? ip : "";
    // Start refuses an empty address or port 0, so a null ip leaves the test off.
    m_port = static_cast<std::uint16_t>(port);
}

std::wstring CBandWidthTest::GetQualityText(std::uint64_t kbps, int mode)
{
    const std::uint64_t good = mode == kBandWidthUpstream ? 386 : 512;
    // Upstream the limits are 386 and 193, downstream 512 and 256: 200 kbps rates as 一般 upstream
    // but 较差 downstream.
    const std::uint64_t fair = good / 2;
    if (kbps >= good)
        return L"良好";
    if (kbps >= fair)
        return L"一般";
    return L"较差";
}

void CBandWidthTest::Start()
{
    if (m_thread || m_ip.empty() || m_port == 0)
        return;
    m_log.clear();
    m_view.SetLog(m_log);
    m_rating.clear();
    m_view.SetRating(m_rating, false);
    for (int id = 10002; id <= 10007; ++id)
        m_view.SetField(id, L"");
    StartMode(kBandWidthUpstream);
}

void CBandWidthTest::StartMode(int mode)
{
    m_thread = std::make_unique<CBandWidthThread>(
        m_token, [this](int stage, std::uint64_t value) { OnProgress(stage, value); }, m_testMs, m_seconds);
    // A refused start must clear m_thread, or Testing() would stay true and block the next Start.
    if (!m_thread->Start(m_ip, m_port, mode))
        EndThread();
}

void CBandWidthTest::EndThread()
{
    if (!m_thread)
        return;
    m_thread->Stop();
    m_thread.reset();
}

void CBandWidthTest::AddLine(const std::wstring& line)
{
    m_log += L"\r\n" + line;
}

void CBandWidthTest::OnProgress(int stage, std::uint64_t value)
{
    if (!m_thread)
        return;
    switch (stage) {
    case kBandWidthConnecting:
        AddLine(L"正在连接...");
        break;
    case kBandWidthConnected:
        AddLine(L"连接成功，正在验证...");
        break;
    case kBandWidthConnectFailed:
        AddLine(L"连接失败");
        EndThread();
        break;
    case kBandWidthVerified:
        AddLine(L"验证通过，开始测试...");
        break;
    case kBandWidthVerifyFailed:
        AddLine(L"验证失败");
        EndThread();
        break;
    case kBandWidthReading:
        AddLine(L"当前带宽：" + Kilo(value) + L" kbps");
        break;
    case kBandWidthFinished: {
        // Read before EndThread below destroys the thread that holds them.
        const std::uint64_t low = m_thread->Minimum();
        const std::uint64_t high = m_thread->Maximum();
        const int mode = m_thread->Mode();
        AddLine(L"当前带宽：" + Kilo(value) + L" kbps");
        AddLine(L"最小带宽：" + Kilo(low) + L" kbps");
        AddLine(L"最大带宽：" + Kilo(high) + L" kbps");
        AddLine(L"平均带宽：" + Kilo(value) + L" kbps");
        // Each direction has three fields in a row, average, minimum, maximum: 10002 to 10004
        // upstream, 10005 to 10007 downstream.
        const int first = mode == kBandWidthUpstream ? 10002 : 10005;
        m_view.SetField(first + 1, Kilo(low));
        m_view.SetField(first + 2, Kilo(high));
        m_view.SetField(first, Kilo(value));
        // Whole division, unlike Kilo: 395263 bits shows as 386.0 but rates as 385, just under 良好
        // upstream.
        const std::wstring quality = GetQualityText(value / 1024, mode);
        // The downstream text is appended to the upstream rating kept from the first pass.
        m_rating = mode == kBandWidthUpstream ? L"上行状态：" + quality : m_rating + L"   下行状态：" + quality;
        m_view.SetRating(m_rating, true);
        EndThread();
        if (mode == kBandWidthUpstream)
            StartMode(kBandWidthDownstream);
        break;
    }
    default:
        return;
    }
    m_view.SetLog(m_log);
}

bool CBandWidthTest::NoAutoCheck() const
{
    return m_ini.ReadInt(L"NoAutoCheck", kSection, 0) != 0;
}

bool CBandWidthTest::OpenPrompt()
{
    if (m_promptOpen || NoAutoCheck())
        return false;
    m_promptOpen = true;
    return true;
}

void CBandWidthTest::PromptClosed(bool ok, bool noMore)
{
    if (!m_promptOpen)
        return;
    m_promptOpen = false;
    // Stored whichever button closed the prompt; an unticked box writes 0.
    m_ini.WriteInt(noMore ? 1 : 0, L"NoAutoCheck", kSection);
    if (ok)
        Start();
}
