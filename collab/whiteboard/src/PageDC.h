#pragma once
// A drawing context on the page picture for one edit, released with it;
// none (null) where the edit draws nothing.
#include <cairo.h>

class CPageDC {
public:
    explicit CPageDC(cairo_t* cr) : m_cr(cr) {}
    ~CPageDC()
    {
        if (m_cr)
            cairo_destroy(m_cr);
    }
    CPageDC(const CPageDC&) = delete;
    CPageDC& operator=(const CPageDC&) = delete;
    operator cairo_t*() const { return m_cr; }

private:
    cairo_t* m_cr;
};
