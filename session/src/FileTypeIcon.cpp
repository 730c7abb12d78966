/*
 * Finds the desktop theme's icon for a file extension. LoadIcon has GIO guess the content type
 * from a made-up file name, looks its icon up in the GTK theme and turns the pixels into a
 * wxBitmap; when that yields no picture, the generic file icon is tried.
 */
#include "FileTypeIcon.h"

#include <cstring>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <wx/image.h>

#include "base/TextConv.h"

namespace {

// The theme's names for a file of unknown type, most specific first.
const char* const kGenericNames[] = {"application-x-generic", "text-x-generic", "unknown", nullptr};

wxBitmap FromPixbuf(GdkPixbuf* pixbuf)
{
    if (!pixbuf)
        return wxBitmap();
    // Both branches give a reference of our own, so the single unref at the end fits either; from
    // here on a pixel is four bytes.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? static_cast<GdkPixbuf*>(g_object_ref(pixbuf))
                                                       : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    const int w = gdk_pixbuf_get_width(rgba);
    const int h = gdk_pixbuf_get_height(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* src = gdk_pixbuf_get_pixels(rgba);
    wxImage image(w, h, false);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows can be padded, so the source steps by stride and not by w * 4. In a 16-wide
            // picture, pixel x=2, y=1 has i=18: colour at bytes 54 to 56, alpha at 18.
            const guchar* p = src + y * stride + x * 4;
            const int i = y * w + x;
            rgb[i * 3] = p[0];
            rgb[i * 3 + 1] = p[1];
            rgb[i * 3 + 2] = p[2];
            alpha[i] = p[3];
        }
    g_object_unref(rgba);
    return wxBitmap(image);
}

wxBitmap LoadThemed(GIcon* icon, int size)
{
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme || !icon)
        return wxBitmap();
    GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE);
    if (!info)
        return wxBitmap();
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, &error);
    g_object_unref(info);
    if (error)
        g_error_free(error);
    const wxBitmap bitmap = FromPixbuf(pixbuf);
    if (pixbuf)
        g_object_unref(pixbuf);
    return bitmap;
}

}  // namespace

FileTypeIcon::FileTypeIcon() = default;
FileTypeIcon::~FileTypeIcon() = default;

wxBitmap FileTypeIcon::GenericIcon(int size)
{
    // -1 tells GIO that the name list ends with a null pointer.
    GIcon* icon = g_themed_icon_new_from_names(const_cast<char**>(kGenericNames), -1);
    wxBitmap bitmap = LoadThemed(icon, size);
    g_object_unref(icon);
    return bitmap;
}

int FileTypeIcon::LoadIcon(const std::wstring& extension, int size)
{
    // Cleared first, so an empty extension leaves no icon or type from an earlier call.
    Destroy();
    if (extension.empty())
        return -1;
    // "txt" and ".txt" both become "file.txt"; with no data passed, the guess rests on the name
    // alone.
    std::string name = "file" + std::string(extension.front() == L'.' ? "" : ".") + WCS2FSPath(extension);
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    if (type) {
        m_type = type;
        GIcon* icon = g_content_type_get_icon(type);
        m_icon = LoadThemed(icon, size);
        if (icon)
            g_object_unref(icon);
        g_free(type);
    }
    if (!m_icon.IsOk())
        m_icon = GenericIcon(size);
    return 0;
}

void FileTypeIcon::Destroy()
{
    m_icon = wxBitmap();
    m_type.clear();
}
