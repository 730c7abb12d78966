/*
 * A wxFileDialog that falls back to a Chinese title, one for saving and one for opening, when none
 * is given.
 */
#include "ui/FileDialog.h"

CFileDialog::CFileDialog(wxWindow* parent, long style, const wxString& filter, const wxString& folder,
                         const wxString& file, const wxString& title)
    : wxFileDialog(parent, title.empty() ? DefaultTitle(style) : title, folder, file, filter, style)
{
}

wxString CFileDialog::DefaultTitle(long style)
{
    return (style & wxFD_SAVE) ? L"另存为" : L"打开";
}
