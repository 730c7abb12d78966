/*
 * Turns key stamps into on and off reports: OnTimer compares the last stamp with the clock and
 * posts a report when the typing state changes.
 */
#include "TypingWatcher.h"

#include "base/Clock.h"

CTypingWatcher::CTypingWatcher(IThreadLoop& loop, std::function<void(std::uint8_t)> report)
    : m_report(std::move(report)), m_token(loop)
{
    m_timer = m_token.SetTimer(kPeriodMs, [this] { OnTimer(); });
}

CTypingWatcher::~CTypingWatcher()
{
    m_token.Cancel();
}

void CTypingWatcher::OnKey()
{
    m_lastKey = GetTimestamp();
}

void CTypingWatcher::Stop()
{
    m_token.Cancel();
}

void CTypingWatcher::OnTimer()
{
    if (!m_lastKey)
        return;
    // Unsigned, so a clock wrap does no harm: a key at 0xFFFFFF00 read at 0x100 gives 512.
    const std::uint32_t since = GetTimestamp() - *m_lastKey;
    std::uint8_t flag = 0;
    if (since <= kTypingMs && !m_reported) {
        m_reported = true;
        flag = 1;
    } else if (since > kTypingMs && m_reported) {
        m_reported = false;
        flag = 0;
    } else {
        return;
    }
    m_token.Post([this, flag] {
        if (m_report)
            m_report(flag);
    });
}
