#pragma once
// Cell geometry of the layout templates: for a template and a client size,
// how many cells there are, where each lies and which is the main cell.
//
// The arithmetic is exact integer arithmetic: every host that shows the same
// template at the same size gets the same pixels, and peers name cells by
// index. No window is involved; the manager derives from this class.
#include <cstdint>
#include <map>

#include "layout/TMTypes.h"

struct TMCellRect {
    std::uint32_t index = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TMCellRect&, const TMCellRect&) = default;
};

class CTMRectManager {
public:
    explicit CTMRectManager(TM_TYPE type);
    virtual ~CTMRectManager();
    CTMRectManager(const CTMRectManager&) = delete;
    CTMRectManager& operator=(const CTMRectManager&) = delete;

    virtual bool SetSize(int cx, int cy);
    virtual void GetSize(int& cx, int& cy);
    virtual bool SetTMType(TM_TYPE type);
    virtual TM_TYPE GetTMType();
    virtual std::uint32_t GetWndCount();
    virtual bool GetWndRect(std::uint32_t index, int& x, int& y, int& cx, int& cy);
    virtual bool GetSpareRect(int& x, int& y, int& cx, int& cy);
    virtual bool HasMainWnd();
    virtual bool QueryMainWnd(std::uint32_t& index);
    virtual void MakeGrid(int n);
    virtual void MakeEdgeLayout(int n);

    static bool IsValidType(std::uint32_t type) { return type <= TM_TYPE_LAST; }
    // Cells of a template without building it; 0 for a number that is no
    // template.
    static std::uint32_t CellCountOf(std::uint32_t type);
    // Main cell of a template; 0 for grids and for numbers that are no template.
    static std::uint32_t MainIndexOf(std::uint32_t type);

protected:
    std::map<std::uint32_t, TMCellRect> m_rects;
    TM_TYPE m_type;
    int m_cx = 0;
    int m_cy = 0;
    int m_count = 0;
    int m_spareX = 0;
    int m_spareY = 0;
    int m_spareCx = 0;
    int m_spareCy = 0;

private:
    void MakeSixCells();
    void AddRect(std::uint32_t index, int x, int y, int cx, int cy);
};
