/*
 * Accepts a drag only when its format matches, then fetches the bytes and hands a copy to the
 * callback given at construction. The record's content is not examined here.
 */
#include "VideoDropTarget.h"

#include "VideoDropRecord.h"

CVideoDropTarget::CVideoDropTarget(Deliver deliver)
    : m_data(new wxCustomDataObject(Format())), m_deliver(std::move(deliver))
{
    // The base class takes ownership of the data object; m_data stays a plain pointer for reading
    // it.
    SetDataObject(m_data);
    SetDefaultAction(wxDragCopy);
}

wxDataFormat CVideoDropTarget::Format() { return wxDataFormat(kDropVideoFormat); }

wxDragResult CVideoDropTarget::OnEnter(wxCoord, wxCoord, wxDragResult)
{
    return GetMatchingPair() == Format() ? wxDragCopy : wxDragNone;
}

wxDragResult CVideoDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult)
{
    return GetMatchingPair() == Format() ? wxDragCopy : wxDragNone;
}

bool CVideoDropTarget::OnDrop(wxCoord, wxCoord) { return GetMatchingPair() == Format(); }

wxDragResult CVideoDropTarget::OnData(wxCoord, wxCoord, wxDragResult)
{
    // Without the data the drop still counts as handled; nothing else happens.
    if (GetData())
        DeliverBytes(m_data->GetData(), m_data->GetSize());
    return wxDragCopy;
}

void CVideoDropTarget::DeliverBytes(const void* data, std::size_t size)
{
    if (!data || !m_deliver)
        return;
    const auto* b = static_cast<const std::uint8_t*>(data);
    // The vector is a copy, so the callback may keep it after the data object is refilled by
    // another drop.
    m_deliver(std::vector<std::uint8_t>(b, b + size));
}
