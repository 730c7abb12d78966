/*
 * Free functions through which the program uses the skin: loading and clearing it, looking up its
 * strings, menus and pictures, filling tool bars, and showing and drawing menus. They keep no
 * state here; the work is passed on to the objects reached through SkinStore(), SkinMenuPainter()
 * and SkinResources(). A popup goes from GetSkinMenu to TrackSkinMenu, and the choice comes back
 * either as the return value or as a queued menu event.
 */
#include "skin/SkinApi.h"

#include <wx/event.h>
#include <wx/window.h>

#include "skin/CoolBarCtrl.h"
#include "skin/SkinMenuPainter.h"
#include "skin/SkinPopupMenu.h"
#include "skin/SkinResources.h"
#include "skin/SkinStore.h"
#include "ui/UiEnvironment.h"

namespace {

// Runs when the library is loaded, before the program's main starts GTK.
__attribute__((constructor)) void SkinModuleStart()
{
    PrepareUiEnvironment();
}

}  // namespace

bool InitSkin()
{
    EnsureImageHandlers();
    SkinMenuPainter().Install();
    return true;
}

bool UnInitSkin()
{
    SkinMenuPainter().Remove();
    SkinStore().Clear();
    return true;
}

bool LoadSkin(const std::wstring& first, const std::wstring& second)
{
    // Asked for here as well as in InitSkin, so loading a skin does not depend on InitSkin having
    // run.
    EnsureImageHandlers();
    return SkinStore().Load(first, second);
}

std::wstring GetSkinString(UINT id)
{
    return SkinStore().GetString(id);
}

CMenu* GetSkinMenu(const wchar_t* name)
{
    return name ? SkinStore().GetMenu(name) : nullptr;
}

HBITMAP GetSkinWatermark(const wchar_t* name)
{
    return name ? SkinStore().GetWatermark(name) : nullptr;
}

bool CreateSkinToolBar(const wchar_t* name, CCoolBarCtrl* bar)
{
    // Every path returns true, so the result does not tell whether a tool bar of this name was
    // found.
    if (!name || !bar)
        return true;
    if (wxWindow* w = bar->GetBarWindow()) {
        for (wxWindow* child : w->GetChildren())
            child->Hide();
    }
    // Cleared before the lookup, so a name without a template does not leave the former contents
    // in place.
    bar->Clear();
    if (CCoolBarCtrl* tpl = SkinStore().GetToolBar(name))
        bar->Copy(tpl);
    return true;
}

UINT TrackSkinPopupMenu(const wchar_t* name, const CPoint& point, UINT defaultCommand, UINT flags, wxWindow* owner)
{
    CMenu* menu = GetSkinMenu(name);
    if (!menu || !owner)
        return 0;
    // Zero means no default is wanted. It does not reset a default set on the same menu earlier.
    if (defaultCommand != 0)
        menu->SetDefaultItem(defaultCommand);
    const UINT chosen = TrackSkinMenu(menu, point, owner);
    // The caller gets the chosen id itself and no event is sent. Without the flag the result is
    // only 1 or 0.
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen != 0) {
        // Without TPM_RETURNCMD the choice goes to the owner as a command.
        auto* ev = new wxCommandEvent(wxEVT_MENU, static_cast<int>(chosen));
        ev->SetEventObject(owner);
        // QueueEvent takes over the heap event and delivers it from the event loop, so the owner's
        // handler runs after this function has returned.
        owner->GetEventHandler()->QueueEvent(ev);
    }
    return chosen != 0 ? 1 : 0;
}

COLORREF GetDialogBkColor()
{
    return SkinStore().GetDialogBkColour();
}

COLORREF GetNormalBkColor()
{
    return SkinResources().GetColour(L"system.back.normal");
}

bool OnSkinMeasureItem(int, MEASUREITEMSTRUCT* mis)
{
    if (!mis || mis->CtlType != ODT_MENU)
        return false;
    return SkinMenuPainter().Measure(mis);
}

bool OnSkinDrawItem(int, DRAWITEMSTRUCT* dis)
{
    if (!dis || dis->CtlType != ODT_MENU)
        return false;
    return SkinMenuPainter().Draw(dis);
}

void UpdateMenuCommandUI(CMenu* menu, ICmdUITarget* target)
{
    if (!menu || !target)
        return;
    // Covers the menu's own items and those of its direct submenus. An entry of a submenu that
    // opens a further menu is passed over.
    for (int pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
        CMenuItem* item = menu->GetItem(pos);
        if (item->sub) {
            for (int k = 0; k < item->sub->GetMenuItemCount(); ++k) {
                CMenuItem* inner = item->sub->GetItem(k);
                if (!inner->IsSeparator() && !inner->sub)
                    target->UpdateCommandUI(inner->id, *inner);
            }
        } else if (!item->IsSeparator()) {
            target->UpdateCommandUI(item->id, *item);
        }
    }
}

bool OnSkinInitMenuPopup(CMenu* menu, UINT, bool, ICmdUITarget* target)
{
    if (!menu)
        return true;
    SkinMenuPainter().Prepare(menu);
    UpdateMenuCommandUI(menu, target);
    return true;
}
