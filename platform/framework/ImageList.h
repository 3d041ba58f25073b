#pragma once

// An image list the object owns: created with Create, destroyed with the object (or
// DeleteImageList). Controls that are given it draw from it but do not own it.

#include "platform/ui/controls/ImageList.h"

class CImageList
{
public:
    CImageList() = default;
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // A list of cx x cy images (ILC_ flags), room for initial, growing by grow. Replaces a list
    // made before.
    bool Create(int cx, int cy, win::UINT flags, int initial, int grow);
    bool DeleteImageList();
    // Takes ownership of a list made elsewhere (the one held before is destroyed).
    bool Attach(win::HIMAGELIST list);
    win::HIMAGELIST Detach();

    // The index of the (first) image added, -1 on failure.
    int Add(win::HBITMAP image, win::HBITMAP mask);
    int Add(win::HBITMAP image, win::COLORREF maskColor);
    int Add(win::HICON icon);
    bool Remove(int index);
    bool Draw(win::HDC dc, int index, win::POINT point, win::UINT style) const;
    int GetImageCount() const;
    win::COLORREF SetBkColor(win::COLORREF color);

    win::HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator win::HIMAGELIST() const { return m_hImageList; }

    win::HIMAGELIST m_hImageList = nullptr;
};
