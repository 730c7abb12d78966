#pragma once
// The SIP phone, a panel of the main column. Its account lives in the
// "SipPhone" section of "VUVIVI.INI", the password protected as every
// password of that file.
//
// Threads: user-interface thread for every slot.
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

class KV_INTERFACE ISipPhoneNotify {
public:
    // A call came in: the host brings the phone panel into view.
    virtual void ShowPhonePanel() = 0;

protected:
    ~ISipPhoneNotify() = default;
};

class KV_INTERFACE ISipPhone {
public:
    virtual void Release() = 0;
    virtual wxWindow* GetWnd() = 0;
    virtual void ShowWindow(bool show) = 0;
    virtual void SetSkin(bool apply) = 0;
    // Makes the SIP stack once and registers the account.
    virtual void StartSip() = 0;
    virtual void StopSip() = 0;

protected:
    ~ISipPhone() = default;
};

KVPLUGIN_API ISipPhone* CreateSipPhone(ISipPhoneNotify& notify, wxWindow* parent);
