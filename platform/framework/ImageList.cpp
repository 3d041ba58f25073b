/*
 * Wraps the image-list calls around one owned handle. Create and Attach first destroy any list
 * already held, Detach hands the handle back without destroying it, and the destructor destroys
 * whatever is still held. Every other call checks for a null handle before calling the library,
 * and answers -1, false, 0 or CLR_NONE instead.
 */
#include "platform/framework/ImageList.h"

CImageList::~CImageList()
{
    DeleteImageList();
}

bool CImageList::Create(int cx, int cy, win::UINT flags, int initial, int grow)
{
    // Destroying first means a second Create leaves no earlier list behind, even when the new
    // creation fails and the handle ends up null.
    DeleteImageList();
    m_hImageList = win::ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

bool CImageList::DeleteImageList()
{
    if (m_hImageList == nullptr)
    {
        return false;
    }
    win::ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return true;
}

bool CImageList::Attach(win::HIMAGELIST list)
{
    // A null handle is refused before anything is destroyed, so a failed Attach keeps the list
    // already held.
    if (list == nullptr)
    {
        return false;
    }
    DeleteImageList();
    m_hImageList = list;
    return true;
}

win::HIMAGELIST CImageList::Detach()
{
    win::HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

int CImageList::Add(win::HBITMAP image, win::HBITMAP mask)
{
    return m_hImageList != nullptr ? win::ImageList_Add(m_hImageList, image, mask) : -1;
}

int CImageList::Add(win::HBITMAP image, win::COLORREF maskColor)
{
    return m_hImageList != nullptr ? win::ImageList_AddMasked(m_hImageList, image, maskColor) : -1;
}

int CImageList::Add(win::HICON icon)
{
    return m_hImageList != nullptr ? win::ImageList_AddIcon(m_hImageList, icon) : -1;
}

bool CImageList::Remove(int index)
{
    return m_hImageList != nullptr && win::ImageList_Remove(m_hImageList, index) != win::FALSE;
}

bool CImageList::Draw(win::HDC dc, int index, win::POINT point, win::UINT style) const
{
    return m_hImageList != nullptr &&
           win::ImageList_Draw(m_hImageList, index, dc, point.x, point.y, style) != win::FALSE;
}

int CImageList::GetImageCount() const
{
    return m_hImageList != nullptr ? win::ImageList_GetImageCount(m_hImageList) : 0;
}

win::COLORREF CImageList::SetBkColor(win::COLORREF color)
{
    return m_hImageList != nullptr ? win::ImageList_SetBkColor(m_hImageList, color) : win::CLR_NONE;
}
