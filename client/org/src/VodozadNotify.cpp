/*
 * Answers false for any vodozad room id, keeping no state.
 */
#include "org/VodozadNotify.h"

bool CVodozadNotify::OpenVodozadRoom(std::uint32_t)
{
    return false;
}
