/*
 * Loads and saves one camera's decoder settings as list indexes and turns them into a command
 * block for testing.
 */
#include "VideoControlSettingModel.h"

#include <algorithm>

#include "YTProtocol.h"

void CVideoControlSettingModel::Load(int index)
{
    ReadVideoControlSetting(index, type, port, number, speed);
    type = std::clamp(type, 0, kNamedYTTypes - 1);
    port = std::clamp(port, 0, kPorts - 1);
    number = std::clamp(number, 0, kNumbers - 1);
}

void CVideoControlSettingModel::Save(int index) const
{
    WriteVideoControlSetting(index, type, port, number, speed);
}

VIDEO_CONTROL_COMMAND CVideoControlSettingModel::TestBlock() const
{
    VIDEO_CONTROL_COMMAND c;
    // Indexes become protocol values: port 0 and number 0 give port 1 and address 1.
    c.type = type + kFirstNamedYTType;
    c.port = port + 1;
    c.address = number + 1;
    c.speed = speed;
    c.priority = 5;
    return c;
}
