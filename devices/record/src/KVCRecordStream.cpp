/*
 * Passes a stream's data and its close to the writer's queue, with itself as the record's
 * identity.
 */
#include "KVCRecordStream.h"

#include "KVCRecordFactory.h"

namespace kvrecord {

bool CKVCRecordStream::WriteData(const std::uint8_t* data, std::uint32_t length, std::uint8_t flag)
{
    return m_writer.QueueMedia(*this, data, length, flag);
}

void CKVCRecordStream::EndStream()
{
    m_writer.QueueStreamClose(*this);
}

}  // namespace kvrecord
