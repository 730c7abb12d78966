#pragma once
// Drop target of a layout cell for "DropVideoData" records: a video window
// dragged from another cell, or a friend dragged from the friends tree. The
// drop posts a copy of the record to the cell; the posted call owns it.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/dataobj.h>
#include <wx/dnd.h>

class CVideoDropTarget : public wxDropTarget {
public:
    using Deliver = std::function<void(std::vector<std::uint8_t>)>;
    explicit CVideoDropTarget(Deliver deliver);

    static wxDataFormat Format();

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

    // What a drop of these bytes does, without the drag machinery.
    void DeliverBytes(const void* data, std::size_t size);

private:
    wxCustomDataObject* m_data;
    Deliver m_deliver;
};
