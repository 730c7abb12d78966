/*
 * Forwards Lock and Unlock to m_mutex, so each Lock needs its Unlock.
 */
#include "base/CritSec.h"

CCritSec::CCritSec() = default;

CCritSec::~CCritSec() = default;

void CCritSec::Lock()
{
    m_mutex.lock();
}

void CCritSec::Unlock()
{
    m_mutex.unlock();
}
