#include "skin/CoolBarCtrl.h"

#include "skin/SkinResources.h"

CCoolBarItem::CCoolBarItem(CCoolBarCtrl* owner, UINT id, int imageSize)
    : m_nID(id), m_nImageSize(imageSize), m_pOwner(owner)
{
    if (id == 0)
        m_nWidth = 7;
    else if (id == ID_RIGHTALIGN)
        m_nWidth = 0;
    else
        m_nWidth = imageSize + 9;
}

void CCoolBarItem::Enable(bool on)
{
    if (m_bEnabled != on) {
        m_bEnabled = on;
        m_bChanged = true;
    }
}

void CCoolBarItem::SetCheck(int check)
{
    const bool checked = check == 1;
    if (m_bChecked != checked) {
        m_bChecked = checked;
        m_bChanged = true;
    }
}

void CCoolBarItem::SetText(const wchar_t* text)
{
    const std::wstring t = text ? text : L"";
    if (t == m_sText)
        return;
    m_sText = t;
    m_bChanged = true;
    RecalcWidth();
}

void CCoolBarItem::RecalcWidth()
{
    const bool bold = m_pOwner && m_pOwner->IsBold();
    const CSize ext = MeasureText(SkinResources().GetFontSpec(bold ? CSkinResources::FontBold : CSkinResources::FontNormal), m_sText);
    const bool image = m_nImage >= 0;
    if (m_pOwner && m_pOwner->IsVertical()) {
        m_nWidth = image ? m_nImageSize + 13 : 9;
        if (m_textBelow)
            m_nWidth += ext.cy;
    } else if (image) {
        m_nWidth = m_textBelow ? ext.cx + 13 : m_nImageSize + ext.cx + 13;
    } else {
        m_nWidth = ext.cx + 9;
    }
}

void CCoolBarItem::Show(bool show)
{
    if (m_bVisible != show) {
        m_bVisible = show;
        m_bChanged = true;
    }
}

void CCoolBarItem::SetImage(UINT commandId)
{
    const int image = SkinResources().ImageForID(commandId, m_nImageSize == 16 ? 16 : 32);
    if (image != m_nImage) {
        m_nImage = image;
        m_bChanged = true;
    }
}

void CCoolBarItem::SetTip(const wchar_t* tip)
{
    const std::wstring t = tip ? tip : L"";
    if (t != m_sTip) {
        m_sTip = t;
        m_bChanged = true;
    }
}

void CCoolBarItem::SetTextColour(COLORREF colour)
{
    if (colour != m_crText) {
        m_crText = colour;
        m_bChanged = true;
    }
}

CCoolBarCtrl::~CCoolBarCtrl() = default;

CCoolBarItem* CCoolBarCtrl::Add(UINT id, int imageSize, const wchar_t* text, int position)
{
    auto item = std::make_unique<CCoolBarItem>(this, id, imageSize);
    CCoolBarItem* raw = item.get();
    if (position >= 0 && position < GetCount())
        m_items.insert(m_items.begin() + position, std::move(item));
    else
        m_items.push_back(std::move(item));
    if (id != 0 && id != ID_RIGHTALIGN)
        raw->m_nImage = SkinResources().ImageForID(id, imageSize == 16 ? 16 : 32);
    if (text)
        raw->SetText(text);
    OnUpdated();
    return raw;
}

void CCoolBarCtrl::Copy(const CCoolBarCtrl* source)
{
    Clear();
    if (!source)
        return;
    m_vertical = source->m_vertical;
    for (const auto& src : source->m_items) {
        auto item = std::make_unique<CCoolBarItem>(this, src->m_nID, src->m_nImageSize);
        item->m_bVisible = src->m_bVisible;
        item->m_bEnabled = src->m_bEnabled;
        item->m_bChecked = src->m_bChecked;
        item->m_crText = src->m_crText;
        item->m_nWidth = src->m_nWidth;
        item->m_textBelow = src->m_textBelow;
        item->m_sTip = src->m_sTip;
        if (src->m_nID != 0 && src->m_nID != ID_RIGHTALIGN)
            item->m_nImage = SkinResources().ImageForID(src->m_nID, src->m_nImageSize == 16 ? 16 : 32);
        CCoolBarItem* raw = item.get();
        m_items.push_back(std::move(item));
        // Set again so that the width follows this bar's font.
        if (!src->m_sText.empty()) {
            raw->m_sText.clear();
            raw->SetText(src->m_sText.c_str());
        }
    }
    OnUpdated();
}

void CCoolBarCtrl::Clear()
{
    m_items.clear();
    OnUpdated();
}

CCoolBarItem* CCoolBarCtrl::GetIndex(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

CCoolBarItem* CCoolBarCtrl::GetID(UINT id) const
{
    for (const auto& item : m_items) {
        if (item->m_nID == id)
            return item.get();
    }
    return nullptr;
}

int CCoolBarCtrl::GetIndexForID(UINT id) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_items[static_cast<size_t>(i)]->m_nID == id)
            return i;
    }
    return -1;
}

void CCoolBarCtrl::SetCheck(UINT id)
{
    for (const auto& item : m_items)
        item->SetCheck(item->m_nID == id ? 1 : 0);
    OnUpdated();
}

void CCoolBarCtrl::SetBold(bool bold)
{
    m_bold = bold;
    OnUpdated();
}

void CCoolBarCtrl::SetAlignVert(bool vertical)
{
    m_vertical = vertical;
    OnUpdated();
}
