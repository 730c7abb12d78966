#pragma once
// The weather pane, shown beside the main window from its weather label.
//
// Threads: user-interface thread for every slot.
#include <string>

#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

class KV_INTERFACE IWeatherNotify {
public:
    // The short forecast for the main window's weather label.
    virtual void ShowWeather(const std::wstring& text) = 0;

protected:
    ~IWeatherNotify() = default;
};

class KV_INTERFACE IWeather {
public:
    virtual wxWindow* GetDialog() = 0;
    virtual void Release() = 0;

protected:
    ~IWeather() = default;
};

KVPLUGIN_API IWeather* CreateWeather(IWeatherNotify& notify, wxWindow* parent);
