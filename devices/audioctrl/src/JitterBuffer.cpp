#include "JitterBuffer.h"

#include <cstring>

CJitterBuffer::~CJitterBuffer()
{
    Destroy();
}

bool CJitterBuffer::Init(int step)
{
    Destroy();
    if (step <= 0)
        return false;
    m_state = jitter_buffer_init(step);
    m_step = step;
    return m_state != nullptr;
}

void CJitterBuffer::Destroy()
{
    if (m_state)
        jitter_buffer_destroy(m_state);
    m_state = nullptr;
    m_started = false;
    m_lastSequence = 0;
    m_position = 0;
}

bool CJitterBuffer::Put(const char* data, int length, std::uint16_t sequence)
{
    if (!m_state || length < 0 || length > kMaxPacket)
        return false;
    if (!m_started) {
        m_started = true;
        m_position = sequence;
    } else {
        // The nearest count with these low 16 bits: late packets land
        // behind, wrapped ones ahead.
        m_position += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(
            static_cast<std::uint16_t>(sequence - m_lastSequence))));
    }
    m_lastSequence = sequence;
    JitterBufferPacket packet{};
    packet.data = const_cast<char*>(data);
    packet.len = static_cast<spx_uint32_t>(length);
    packet.timestamp = m_position * static_cast<std::uint32_t>(m_step);
    packet.span = static_cast<spx_uint32_t>(m_step);
    packet.sequence = sequence;
    packet.user_data = 0;
    jitter_buffer_put(m_state, &packet);
    return true;
}

bool CJitterBuffer::Get(char* out, int* outLength)
{
    if (!m_state)
        return false;
    JitterBufferPacket packet{};
    packet.data = out;
    packet.len = kMaxPacket;
    spx_int32_t offset = 0;
    const int result = jitter_buffer_get(m_state, &packet, m_step, &offset);
    const bool present = result == JITTER_BUFFER_OK && packet.len > 0;
    if (present)
        *outLength = static_cast<int>(packet.len);
    else
        jitter_buffer_update_delay(m_state, &packet, nullptr);
    jitter_buffer_tick(m_state);
    return present;
}
