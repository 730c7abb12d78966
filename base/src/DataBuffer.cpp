/*
 * Keeps a private copy of the last bytes stored, reusing its block while that is large enough and
 * replacing it when it is not.
 */
#include "base/DataBuffer.h"

#include <cstring>
#include <new>

CDataBuffer::CDataBuffer() = default;

CDataBuffer::~CDataBuffer()
{
    delete[] m_pData;
}

bool CDataBuffer::StoreData(const char* data, int size)
{
    // Cleared first, so null or empty data and a failed allocation all leave the length at 0.
    m_nLen = 0;
    if (data == nullptr || size <= 0)
        return true;
    if (m_pData != nullptr && m_nBufferSize < size) {
        delete[] m_pData;
        m_pData = nullptr;
        m_nBufferSize = 0;
    }
    if (m_pData == nullptr) {
        m_pData = new (std::nothrow) char[static_cast<unsigned>(size)];
        if (m_pData == nullptr)
            return false;
        m_nBufferSize = size;
    }
    std::memcpy(m_pData, data, static_cast<unsigned>(size));
    m_nLen = size;
    return true;
}
