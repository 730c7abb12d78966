/*
 * Unwraps 16-bit sequences into a 32-bit position, passes packets to the SpeexDSP buffer timed by
 * that position, and takes out one step's packet per Get. Nothing is accepted or returned until
 * Init has succeeded. Put also keeps a copy of the packet furthest ahead, which Restart feeds back
 * through the same PutPacket path once the buffer has been reset.
 */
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

// Init and the destructor come through here too, so a null state is normal and just resets the
// counters. m_step keeps its value.
void CJitterBuffer::Destroy()
{
    if (m_state)
        jitter_buffer_destroy(m_state);
    m_state = nullptr;
    m_started = false;
    m_lastSequence = 0;
    m_position = 0;
    m_newestLength = -1;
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
        m_position += static_cast<std::uint32_t>(static_cast<std::int32_t>(
            static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - m_lastSequence))));
    }
    // Taken from late packets too, because m_position moved back with them: sequences 10, 12, 11,
    // 13 move it by +2, -1, +2.
    m_lastSequence = sequence;
    // The signed difference holds across the 32-bit wrap: position 2 against 0xFFFFFFFE gives 4,
    // so it is newer. A late or repeated packet leaves the copy alone but still goes to the
    // buffer.
    if (m_newestLength < 0 || static_cast<std::int32_t>(m_position - m_newestPosition) > 0) {
        std::memcpy(m_newest, data, static_cast<std::size_t>(length));
        m_newestLength = length;
        m_newestPosition = m_position;
        m_newestSequence = sequence;
    }
    PutPacket(data, length, m_position, sequence);
    return true;
}

void CJitterBuffer::PutPacket(const char* data, int length, std::uint32_t position, std::uint16_t sequence)
{
    JitterBufferPacket packet{};
    packet.data = const_cast<char*>(data);
    packet.len = static_cast<spx_uint32_t>(length);
    packet.timestamp = position * static_cast<std::uint32_t>(m_step);
    packet.span = static_cast<spx_uint32_t>(m_step);
    packet.sequence = sequence;
    packet.user_data = 0;
    jitter_buffer_put(m_state, &packet);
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
    // An empty packet, which Put accepts, counts as missing here, and *outLength is then left
    // untouched.
    const bool present = result == JITTER_BUFFER_OK && packet.len > 0;
    if (present)
        *outLength = static_cast<int>(packet.len);
    jitter_buffer_tick(m_state);
    return present;
}

void CJitterBuffer::Restart()
{
    if (!m_state)
        return;
    // The reset has to come before the put, or it would drop that packet as well. m_position and
    // m_lastSequence stay, so the next Put continues the same count.
    jitter_buffer_reset(m_state);
    if (m_newestLength >= 0)
        PutPacket(m_newest, m_newestLength, m_newestPosition, m_newestSequence);
}

int CJitterBuffer::Queued()
{
    if (!m_state)
        return 0;
    spx_int32_t count = 0;
    jitter_buffer_ctl(m_state, JITTER_BUFFER_GET_AVAILABLE_COUNT, &count);
    return count;
}
