#include "DlgTMManager.h"
#include "layout/ITMWndManager.h"

ITMWndManager* CreateTMWndManager(CWnd* parent, TM_TYPE type, ITMWndManagerNotify& notify)
{
    // A number that is no template makes no manager rather than one that
    // indexes with it.
    if (!parent || !CTMRectManager::IsValidType(type))
        return nullptr;
    auto* manager = new CDlgTMManager(notify, type);
    if (!manager->Create(parent)) {
        manager->Release();
        return nullptr;
    }
    return manager;
}
