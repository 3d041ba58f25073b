/*
 * Implements a tree view control. Items are TREEITEM_ nodes under a hidden root, and each is known
 * outside by its pointer, used as an HTREEITEM. Handles arriving in messages are checked against
 * the set of live items before use. The visible rows are rebuilt on demand as a pre-order walk of
 * expanded branches, and hit testing, keyboard moves, item rects, scrolling and painting all index
 * into that list from m_top. Selection changes go through Select, expansion through Expand and
 * removal through Delete; each may notify the parent, which can refuse, delete items or destroy
 * the control, so these paths recheck Alive and Valid after sending.
 */
#include "platform/ui/controls/TreeView.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/controls/DialogCodes.h"

namespace win
{

// A node of the tree, allocated with new by Insert and freed by Delete or the destructor.
// Top-level items have the hidden root as parent. cChildren is the child count declared by the
// caller, consulted while children is empty, and state never holds TVIS_SELECTED because the
// selection is kept separately in m_selected.
struct TREEITEM_
{
    TREEITEM_* parent = nullptr;
    std::vector<TREEITEM_*> children;
    std::string text;
    int image = 0;
    int selectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
    UINT state = 0;
};

namespace
{

using namespace controls;

constexpr int DEFAULT_ITEM_HEIGHT = 18;
constexpr int DEFAULT_INDENT = 19;

class TreeViewState final : public ControlState
{
public:
    using ControlState::ControlState;
    ~TreeViewState() override
    {
        // Frees each item still allocated without sending TVN_DELETEITEM.
        for (TREEITEM_* item : m_live)
        {
            delete item;
        }
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            Invalidate();
            NotifyCode(NM_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            Invalidate();
            NotifyCode(NM_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            MouseDown(PointFromLParam(lParam), false);
            return 0;
        case WM_LBUTTONUP:
            // NM_CLICK is sent only for a release that follows a MouseDown which left the control
            // alive.
            if (m_clickPending)
            {
                m_clickPending = false;
                NotifyCode(NM_CLICK);
            }
            return 0;
        case WM_LBUTTONDBLCLK:
        {
            TVHITTESTINFO info;
            info.pt = PointFromLParam(lParam);
            HitTest(info);
            // A nonzero answer to NM_DBLCLK suppresses the default action, which toggles expansion
            // of the item under the pointer as a user action.
            if (NotifyCode(NM_DBLCLK) == 0 && Alive() && info.hItem != nullptr && (info.flags & TVHT_ONITEM))
            {
                Expand(info.hItem, TVE_TOGGLE, true);
            }
            return 0;
        }
        case WM_RBUTTONDOWN:
            // A right-click is reported on release, and only after a press inside this control.
            m_rightClickPending = true;
            return 0;
        case WM_RBUTTONUP:
            if (m_rightClickPending)
            {
                m_rightClickPending = false;
                NotifyCode(NM_RCLICK);
            }
            return 0;
        case WM_KEYDOWN:
            KeyDown(static_cast<WORD>(wParam));
            return 0;
        case TVM_INSERTITEM:
            return reinterpret_cast<LRESULT>(Insert(reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
        case TVM_DELETEITEM:
        {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            // A null handle or TVI_ROOT deletes all items, each with its own TVN_DELETEITEM.
            if (item == nullptr || item == TVI_ROOT)
            {
                DeleteChildren(&m_root);
                Invalidate();
                return TRUE;
            }
            if (!Valid(item))
            {
                return FALSE;
            }
            Delete(item);
            Invalidate();
            return TRUE;
        }
        case TVM_GETCOUNT:
            // Counts all items, whether or not their branches are expanded.
            return static_cast<LRESULT>(m_live.size());
        case TVM_GETNEXTITEM:
            return reinterpret_cast<LRESULT>(Next(reinterpret_cast<HTREEITEM>(lParam), wParam));
        case TVM_SELECTITEM:
        {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            // A null item is accepted: with TVGN_CARET it clears the selection through the usual
            // notifications, and with TVGN_DROPHILITE it removes the drop highlight.
            if (item != nullptr && !Valid(item))
            {
                return FALSE;
            }
            if (wParam == TVGN_CARET)
            {
                return Select(item, TVC_UNKNOWN) ? TRUE : FALSE;
            }
            if (wParam == TVGN_DROPHILITE)
            {
                m_dropHilite = item;
                Invalidate();
                return TRUE;
            }
            if (wParam == TVGN_FIRSTVISIBLE)
            {
                EnsureVisible(item);
                return TRUE;
            }
            return FALSE;
        }
        case TVM_GETITEM:
            return GetItem(reinterpret_cast<TVITEM*>(lParam)) ? TRUE : FALSE;
        case TVM_SETITEM:
            return SetItem(reinterpret_cast<const TVITEM*>(lParam)) ? TRUE : FALSE;
        case TVM_EXPAND:
        {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            // Only the low two bits of wParam choose the action. Expansion requested by message
            // sends no notifications.
            return Valid(item) && Expand(item, wParam & 0x3, false) ? TRUE : FALSE;
        }
        case TVM_ENSUREVISIBLE:
            return Valid(reinterpret_cast<HTREEITEM>(lParam)) && EnsureVisible(reinterpret_cast<HTREEITEM>(lParam)) ? TRUE : FALSE;
        case TVM_SETIMAGELIST:
        {
            HIMAGELIST previous = nullptr;
            // Any other list type is ignored and returns null, though the control still repaints.
            if (wParam == TVSIL_NORMAL)
            {
                previous = m_images;
                m_images = reinterpret_cast<HIMAGELIST>(lParam);
            }
            else if (wParam == TVSIL_STATE)
            {
                previous = m_stateImages;
                m_stateImages = reinterpret_cast<HIMAGELIST>(lParam);
            }
            Invalidate();
            return reinterpret_cast<LRESULT>(previous);
        }
        case TVM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(wParam == TVSIL_NORMAL ? m_images : m_stateImages);
        case TVM_GETINDENT:
            return m_indent;
        case TVM_SETINDENT:
            m_indent = std::max(4, static_cast<int>(wParam));
            Invalidate();
            return 0;
        case TVM_GETITEMHEIGHT:
            return ItemHeight();
        case TVM_SETITEMHEIGHT:
        {
            int previous = ItemHeight();
            // A value of -1 in the low word restores the default height of 18; the previous
            // effective height is returned.
            m_itemHeight = static_cast<SHORT>(wParam) == -1 ? 0 : static_cast<int>(wParam);
            Invalidate();
            return previous;
        }
        case TVM_GETVISIBLECOUNT:
            // Counts whole rows only, at least 1: a 100 px client with 18 px rows gives 5.
            return std::max<LONG>(1, rects::Height(Client()) / ItemHeight());
        case TVM_HITTEST:
        {
            auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (info == nullptr)
            {
                return 0;
            }
            HitTest(*info);
            return reinterpret_cast<LRESULT>(info->hItem);
        }
        case TVM_GETITEMRECT:
        {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect == nullptr)
            {
                return FALSE;
            }
            // The caller passes the item handle in the first bytes of the RECT, which is then
            // overwritten. An item under a collapsed ancestor has no row and gives FALSE; a
            // nonzero wParam asks for the label's rect instead of the full row.
            HTREEITEM item = *reinterpret_cast<HTREEITEM*>(rect);
            if (!Valid(item))
            {
                return FALSE;
            }
            std::vector<HTREEITEM> rows = VisibleRows();
            auto it = std::find(rows.begin(), rows.end(), item);
            if (it == rows.end())
            {
                return FALSE;
            }
            *rect = RowRect(static_cast<int>(it - rows.begin()), item, wParam != 0);
            return TRUE;
        }
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    // Membership in m_live is the test, so a freed or foreign pointer is refused before it is
    // dereferenced.
    bool Valid(HTREEITEM item) const { return item != nullptr && m_live.count(item) != 0; }
    // An m_itemHeight of 0 means the default height.
    int ItemHeight() const { return m_itemHeight > 0 ? m_itemHeight : DEFAULT_ITEM_HEIGHT; }
    bool RootLines() const { return (Style() & TVS_LINESATROOT) != 0; }

    HTREEITEM Insert(const TVINSERTSTRUCT* insert)
    {
        if (insert == nullptr)
        {
            return nullptr;
        }
        // A null parent or TVI_ROOT means top level; any other parent must be a live item.
        TREEITEM_* parent = (insert->hParent == nullptr || insert->hParent == TVI_ROOT) ? &m_root : insert->hParent;
        if (parent != &m_root && !Valid(parent))
        {
            return nullptr;
        }
        auto* item = new TREEITEM_;
        item->parent = parent;
        const TVITEM& in = insert->item;
        if ((in.mask & TVIF_TEXT) && in.pszText != nullptr)
        {
            item->text = in.pszText;
        }
        if (in.mask & TVIF_IMAGE)
        {
            item->image = in.iImage;
        }
        if (in.mask & TVIF_SELECTEDIMAGE)
        {
            item->selectedImage = in.iSelectedImage;
        }
        if (in.mask & TVIF_PARAM)
        {
            item->lParam = in.lParam;
        }
        if (in.mask & TVIF_CHILDREN)
        {
            item->cChildren = in.cChildren;
        }
        if (in.mask & TVIF_STATE)
        {
            // TVIS_SELECTED is stripped, so an item cannot be inserted as the selection.
            item->state = in.state & in.stateMask & ~TVIS_SELECTED;
        }
        auto& siblings = parent->children;
        HTREEITEM after = insert->hInsertAfter;
        auto position = siblings.end();
        if (after == TVI_FIRST)
        {
            position = siblings.begin();
        }
        else if (after == TVI_SORT)
        {
            // TVI_SORT places the item before the first sibling whose text compares greater as a
            // std::string, so equal texts go after their duplicates: inserting "c" among "b" and
            // "d" puts it before "d". Only siblings are compared.
            position = std::find_if(siblings.begin(), siblings.end(),
                                    [&](TREEITEM_* s) { return item->text < s->text; });
        }
        else if (after != TVI_LAST && after != nullptr)
        {
            auto found = std::find(siblings.begin(), siblings.end(), after);
            if (found != siblings.end())
            {
                position = found + 1;
            }
        }
        siblings.insert(position, item);
        m_live.insert(item);
        Invalidate();
        return item;
    }

    void NotifyDeleted(HTREEITEM item)
    {
        NMTREEVIEW nm;
        // The parent receives the handle and lParam so it can release its own data; this comes
        // after the item's children are gone and before the item is unlinked and freed.
        nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        nm.itemOld.hItem = item;
        nm.itemOld.lParam = item->lParam;
        Notify(&nm.hdr, TVN_DELETEITEM);
    }

    void DeleteChildren(TREEITEM_* node)
    {
        // Taking the last child each time works because each Delete removes that child from this
        // vector, so the loop ends when it is empty.
        while (!node->children.empty())
        {
            Delete(node->children.back());
        }
    }

    // The selected item going away moves the selection to a neighbour (next sibling, else the
    // previous one, else the parent), with the notifications of any selection change.
    void Delete(HTREEITEM item)
    {
        // Deleting the selected middle one of three siblings moves the selection to the third;
        // deleting an only child moves it to the parent; deleting the only top-level item clears
        // it.
        if (m_selected != nullptr && (m_selected == item || IsAncestor(item, m_selected)))
        {
            TREEITEM_* parent = item->parent;
            auto& siblings = parent->children;
            auto it = std::find(siblings.begin(), siblings.end(), item);
            HTREEITEM next = nullptr;
            if (it != siblings.end() && it + 1 != siblings.end())
            {
                next = *(it + 1);
            }
            else if (it != siblings.begin() && it != siblings.end())
            {
                next = *(it - 1);
            }
            else if (parent != &m_root)
            {
                next = parent;
            }
            Select(next, TVC_UNKNOWN);
            // While handling the selection notifications the parent may have destroyed the control
            // or deleted this item itself, in which case nothing is left to do.
            if (!Alive() || !Valid(item))
            {
                return;
            }
            if (m_selected == item || IsAncestor(item, m_selected))
            {
                m_selected = nullptr; // the parent refused the change; the item goes anyway
            }
        }
        // Descendants go first, so their TVN_DELETEITEM notifications arrive before their
        // ancestor's.
        DeleteChildren(item);
        NotifyDeleted(item);
        auto& siblings = item->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
        m_live.erase(item);
        // The drop highlight and first-visible handles are cleared so they never point at freed
        // memory.
        if (m_dropHilite == item)
        {
            m_dropHilite = nullptr;
        }
        if (m_firstVisible == item)
        {
            m_firstVisible = nullptr;
        }
        delete item;
    }

    static bool IsAncestor(HTREEITEM ancestor, HTREEITEM item)
    {
        // The test is strict: an item is not its own ancestor. The walk reaches the hidden root,
        // so the root counts as an ancestor of each item.
        for (TREEITEM_* p = item ? item->parent : nullptr; p != nullptr; p = p->parent)
        {
            if (p == ancestor)
            {
                return true;
            }
        }
        return false;
    }

    HTREEITEM Next(HTREEITEM item, WPARAM code) const
    {
        switch (code)
        {
        case TVGN_ROOT:
            return m_root.children.empty() ? nullptr : m_root.children.front();
        case TVGN_CARET:
            return m_selected;
        case TVGN_DROPHILITE:
            return m_dropHilite;
        case TVGN_FIRSTVISIBLE:
        {
            std::vector<HTREEITEM> rows = VisibleRows();
            // The first visible row is the one at m_top, clamped to the last row when the tree has
            // shrunk below it.
            return rows.empty() ? nullptr : rows[static_cast<std::size_t>(std::min<int>(m_top, static_cast<int>(rows.size()) - 1))];
        }
        case TVGN_LASTVISIBLE:
        {
            std::vector<HTREEITEM> rows = VisibleRows();
            return rows.empty() ? nullptr : rows.back();
        }
        default:
            break;
        }
        if (item == nullptr || item == TVI_ROOT)
        {
            // Without an item only TVGN_CHILD has meaning, and gives the first top-level item.
            return code == TVGN_CHILD && !m_root.children.empty() ? m_root.children.front() : nullptr;
        }
        if (!Valid(item))
        {
            return nullptr;
        }
        switch (code)
        {
        case TVGN_CHILD:
            return item->children.empty() ? nullptr : item->children.front();
        case TVGN_PARENT:
            // Top-level items report no parent instead of the hidden root.
            return item->parent == &m_root ? nullptr : item->parent;
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
        {
            const auto& siblings = item->parent->children;
            auto it = std::find(siblings.begin(), siblings.end(), item);
            if (code == TVGN_NEXT)
            {
                return (it + 1) != siblings.end() ? *(it + 1) : nullptr;
            }
            return it != siblings.begin() ? *(it - 1) : nullptr;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE:
        {
            // Both visible-row codes return null for an item hidden under a collapsed ancestor.
            std::vector<HTREEITEM> rows = VisibleRows();
            auto it = std::find(rows.begin(), rows.end(), item);
            if (it == rows.end())
            {
                return nullptr;
            }
            if (code == TVGN_NEXTVISIBLE)
            {
                return (it + 1) != rows.end() ? *(it + 1) : nullptr;
            }
            return it != rows.begin() ? *(it - 1) : nullptr;
        }
        default:
            return nullptr;
        }
    }

    // Builds the TVITEM sent in notifications: handle, lParam, both images, and state with
    // TVIS_SELECTED added for the current selection. A null item gives a default-constructed
    // TVITEM.
    TVITEM Describe(HTREEITEM item) const
    {
        TVITEM tv;
        if (item == nullptr)
        {
            return tv;
        }
        tv.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.hItem = item;
        tv.lParam = item->lParam;
        tv.state = item->state | (item == m_selected ? TVIS_SELECTED : 0);
        tv.stateMask = 0xFFFF;
        tv.iImage = item->image;
        tv.iSelectedImage = item->selectedImage;
        return tv;
    }

    // The one path for every selection change: nothing is sent when the item is already the
    // selection; the parent may refuse with TVN_SELCHANGING.
    bool Select(HTREEITEM item, UINT action)
    {
        if (item == m_selected)
        {
            return true;
        }
        NMTREEVIEW nm;
        nm.action = action;
        nm.itemOld = Describe(m_selected);
        nm.itemNew = Describe(item);
        // A nonzero answer or the control's destruction during TVN_SELCHANGING cancels the change.
        if (Notify(&nm.hdr, TVN_SELCHANGING) != 0 || !Alive())
        {
            return false;
        }
        // The parent may have deleted the target while handling TVN_SELCHANGING.
        if (item != nullptr && !Valid(item))
        {
            return false;
        }
        HTREEITEM old = m_selected;
        m_selected = item;
        if (item != nullptr)
        {
            // The selection is always shown: its ancestors open.
            for (TREEITEM_* p = item->parent; p != nullptr && p != &m_root; p = p->parent)
            {
                p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
            }
            // Also scrolls m_top so the new selection lies within the page.
            EnsureVisible(item);
        }
        Invalidate();
        NMTREEVIEW changed;
        changed.action = action;
        // If the old selection was deleted while the parent handled TVN_SELCHANGING,
        // TVN_SELCHANGED reports no old item.
        changed.itemOld = Describe(Valid(old) ? old : nullptr);
        changed.itemNew = Describe(item);
        Notify(&changed.hdr, TVN_SELCHANGED);
        return true;
    }

    bool GetItem(TVITEM* tv) const
    {
        if (tv == nullptr || !Valid(tv->hItem))
        {
            return false;
        }
        HTREEITEM item = tv->hItem;
        if (tv->mask & TVIF_TEXT)
        {
            if (tv->pszText != nullptr && tv->cchTextMax > 0)
            {
                // Text is cut to leave room for the terminator: "Documents" with cchTextMax 5
                // yields "Docu".
                std::size_t n = std::min(item->text.size(), static_cast<std::size_t>(tv->cchTextMax - 1));
                item->text.copy(tv->pszText, n);
                tv->pszText[n] = '\0';
            }
        }
        if (tv->mask & TVIF_IMAGE)
        {
            tv->iImage = item->image;
        }
        if (tv->mask & TVIF_SELECTEDIMAGE)
        {
            tv->iSelectedImage = item->selectedImage;
        }
        if (tv->mask & TVIF_PARAM)
        {
            tv->lParam = item->lParam;
        }
        if (tv->mask & TVIF_STATE)
        {
            tv->state = (item->state | (item == m_selected ? TVIS_SELECTED : 0)) & tv->stateMask;
        }
        if (tv->mask & TVIF_CHILDREN)
        {
            // Real children report 1; an item without them reports the count declared through
            // TVIF_CHILDREN.
            tv->cChildren = item->children.empty() ? item->cChildren : 1;
        }
        return true;
    }

    bool SetItem(const TVITEM* tv)
    {
        if (tv == nullptr || !Valid(tv->hItem))
        {
            return false;
        }
        HTREEITEM item = tv->hItem;
        if ((tv->mask & TVIF_TEXT) && tv->pszText != nullptr)
        {
            item->text = tv->pszText;
        }
        if (tv->mask & TVIF_IMAGE)
        {
            item->image = tv->iImage;
        }
        if (tv->mask & TVIF_SELECTEDIMAGE)
        {
            item->selectedImage = tv->iSelectedImage;
        }
        if (tv->mask & TVIF_PARAM)
        {
            item->lParam = tv->lParam;
        }
        if (tv->mask & TVIF_CHILDREN)
        {
            item->cChildren = tv->cChildren;
        }
        if (tv->mask & TVIF_STATE)
        {
            // TVIS_SELECTED is masked out so the selection changes only through Select; bits
            // outside stateMask keep their value.
            UINT mask = tv->stateMask & ~TVIS_SELECTED;
            item->state = (item->state & ~mask) | (tv->state & mask);
        }
        // A new text does not move the item, even among siblings inserted with TVI_SORT.
        Invalidate();
        return true;
    }

    // An item with a declared cChildren above 0 counts as expandable, so it gets a button before
    // any children are inserted.
    bool HasChildren(HTREEITEM item) const { return !item->children.empty() || item->cChildren > 0; }

    // Programmatic expansion sends no notifications; the user's sends TVN_ITEMEXPANDING and
    // TVN_ITEMEXPANDED.
    bool Expand(HTREEITEM item, WPARAM code, bool byUser)
    {
        bool expanded = (item->state & TVIS_EXPANDED) != 0;
        bool want = code == TVE_TOGGLE ? !expanded : code == TVE_EXPAND;
        if (code != TVE_TOGGLE && code != TVE_EXPAND && code != TVE_COLLAPSE)
        {
            return false;
        }
        // Returns false without notifying when the state would not change or there is nothing to
        // expand.
        if (want == expanded || !HasChildren(item))
        {
            return false;
        }
        if (byUser)
        {
            NMTREEVIEW nm;
            nm.action = static_cast<UINT>(want ? TVE_EXPAND : TVE_COLLAPSE);
            nm.itemNew = Describe(item);
            // The parent may veto with a nonzero answer, delete the item or destroy the control;
            // each cancels the expansion.
            if (Notify(&nm.hdr, TVN_ITEMEXPANDING) != 0 || !Alive() || !Valid(item))
            {
                return false;
            }
        }
        // TVIS_EXPANDEDONCE is set on the first expansion and kept when collapsing.
        item->state = want ? (item->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (item->state & ~TVIS_EXPANDED);
        // Collapsing an ancestor of the selection would hide it, so the selection moves to the
        // collapsed item; if the parent refuses, the selection stays on the hidden item.
        if (!want && m_selected != nullptr && IsAncestor(item, m_selected))
        {
            Select(item, byUser ? TVC_BYMOUSE : TVC_UNKNOWN);
        }
        Invalidate();
        // TVN_ITEMEXPANDED is skipped if the control or the item went away during the selection
        // change.
        if (byUser && Alive() && Valid(item))
        {
            NMTREEVIEW nm;
            nm.action = static_cast<UINT>(want ? TVE_EXPAND : TVE_COLLAPSE);
            nm.itemNew = Describe(item);
            Notify(&nm.hdr, TVN_ITEMEXPANDED);
        }
        return true;
    }

    // Pre-order walk: each child is followed by its own rows only when it is expanded, so an
    // expanded item under a collapsed ancestor is never reached.
    void CollectRows(const TREEITEM_* node, std::vector<HTREEITEM>& rows) const
    {
        for (TREEITEM_* child : node->children)
        {
            rows.push_back(child);
            if (child->state & TVIS_EXPANDED)
            {
                CollectRows(child, rows);
            }
        }
    }
    std::vector<HTREEITEM> VisibleRows() const
    {
        std::vector<HTREEITEM> rows;
        CollectRows(&m_root, rows);
        return rows;
    }
    int Depth(HTREEITEM item) const
    {
        int depth = 0;
        // Top-level items have depth 0.
        for (TREEITEM_* p = item->parent; p != nullptr && p != &m_root; p = p->parent)
        {
            ++depth;
        }
        return depth;
    }
    int ImageWidth() const
    {
        int cx = 0;
        int cy = 0;
        // The image column is the icon width plus a 3 px gap, or 0 without a normal image list.
        return (m_images != nullptr && ImageList_GetIconSize(m_images, &cx, &cy)) ? cx + 3 : 0;
    }
    int ItemLeft(HTREEITEM item) const
    {
        // With TVS_LINESATROOT one extra indent is kept for the top-level buttons: depth 1 with
        // indent 19 puts the item at 2 + 2*19 = 40.
        int levels = Depth(item) + (RootLines() ? 1 : 0);
        return 2 + levels * m_indent;
    }
    RECT RowRect(int row, HTREEITEM item, bool textOnly) const
    {
        // Rows above m_top get negative tops; Paint and HitTest start at m_top, but
        // TVM_GETITEMRECT can return such a rect.
        int top = (row - m_top) * ItemHeight();
        RECT rc = Client();
        if (!textOnly)
        {
            return RECT{0, top, rc.right, top + ItemHeight()};
        }
        int left = ItemLeft(item) + ImageWidth();
        // The label's width is the text extent in the control's font plus 4 px of padding.
        int width = TextWidth(Hwnd(), Font(), item->text) + 4;
        return RECT{left, top, left + width, top + ItemHeight()};
    }

    bool EnsureVisible(HTREEITEM item)
    {
        // Ancestors are opened directly, without TVN_ITEMEXPANDING or TVN_ITEMEXPANDED.
        for (TREEITEM_* p = item->parent; p != nullptr && p != &m_root; p = p->parent)
        {
            p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        }
        std::vector<HTREEITEM> rows = VisibleRows();
        auto it = std::find(rows.begin(), rows.end(), item);
        if (it == rows.end())
        {
            return false;
        }
        int index = static_cast<int>(it - rows.begin());
        int page = std::max<int>(1, rects::Height(Client()) / ItemHeight());
        // Scrolls the least amount: an item above the page becomes the top row and one below it
        // the bottom row. With 5 rows per page and m_top 0, row 7 sets m_top to 3.
        if (index < m_top)
        {
            m_top = index;
        }
        else if (index >= m_top + page)
        {
            m_top = index - page + 1;
        }
        Invalidate();
        return true;
    }

    void HitTest(TVHITTESTINFO& info) const
    {
        info.hItem = nullptr;
        RECT rc = Client();
        if (info.pt.y < 0)
        {
            info.flags = TVHT_ABOVE;
            return;
        }
        if (info.pt.y >= rc.bottom)
        {
            info.flags = TVHT_BELOW;
            return;
        }
        std::vector<HTREEITEM> rows = VisibleRows();
        // The row is m_top plus the whole rows down from the top; a point past the last row is
        // TVHT_NOWHERE with no item.
        int row = m_top + info.pt.y / ItemHeight();
        if (row < 0 || row >= static_cast<int>(rows.size()))
        {
            info.flags = TVHT_NOWHERE;
            return;
        }
        HTREEITEM item = rows[static_cast<std::size_t>(row)];
        info.hItem = item;
        int left = ItemLeft(item);
        RECT label = RowRect(row, item, true);
        if (info.pt.x < left)
        {
            // Left of the item only the one indent column directly before it counts as the button,
            // and only for an item with real or declared children in a control with
            // TVS_HASBUTTONS.
            bool onButton = (Style() & TVS_HASBUTTONS) && HasChildren(item) && info.pt.x >= left - m_indent;
            info.flags = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
        }
        else if (info.pt.x < left + ImageWidth())
        {
            info.flags = TVHT_ONITEMICON;
        }
        else if (info.pt.x < label.right)
        {
            info.flags = TVHT_ONITEMLABEL;
        }
        else
        {
            info.flags = TVHT_ONITEMRIGHT;
        }
    }

    void MouseDown(POINT pt, bool)
    {
        if (!Focused())
        {
            SetFocus(Hwnd());
            // Taking the focus notifies the parent, which can destroy the control.
            if (!Alive())
            {
                return;
            }
        }
        TVHITTESTINFO info;
        info.pt = pt;
        HitTest(info);
        // A click on the button only toggles expansion; the selection stays where it was unless
        // the collapse hides it.
        if (info.hItem != nullptr && info.flags == TVHT_ONITEMBUTTON)
        {
            Expand(info.hItem, TVE_TOGGLE, true);
        }
        else if (info.hItem != nullptr &&
                 ((info.flags & TVHT_ONITEM) || ((Style() & TVS_FULLROWSELECT) && info.flags == TVHT_ONITEMRIGHT)))
        {
            Select(info.hItem, TVC_BYMOUSE);
        }
        m_clickPending = Alive();
    }

    void KeyDown(WORD key)
    {
        NMTVKEYDOWN nm;
        nm.wVKey = key;
        // The parent sees each key first through TVN_KEYDOWN; its answer is not consulted, but if
        // it destroyed the control handling stops.
        Notify(&nm.hdr, TVN_KEYDOWN);
        if (!Alive())
        {
            return;
        }
        std::vector<HTREEITEM> rows = VisibleRows();
        if (rows.empty())
        {
            return;
        }
        auto it = std::find(rows.begin(), rows.end(), m_selected);
        // index is -1 when nothing is selected or the selection is hidden; Up, Down and Home then
        // all pick the first row, and Page Down picks the last row of the first page.
        int index = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
        int page = std::max<int>(1, rects::Height(Client()) / ItemHeight());
        int target = index;
        switch (key)
        {
        case VK_UP:
            target = index < 0 ? 0 : std::max(0, index - 1);
            break;
        case VK_DOWN:
            target = std::min(static_cast<int>(rows.size()) - 1, index + 1);
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = static_cast<int>(rows.size()) - 1;
            break;
        case VK_PRIOR:
            // Page Up lands on the top of the page that ends at the current row: index 10 with 5
            // rows per page gives 6. Page Down mirrors it.
            target = std::max(0, index - page + 1);
            break;
        case VK_NEXT:
            target = std::min(static_cast<int>(rows.size()) - 1, std::max(0, index) + page - 1);
            break;
        case VK_RIGHT:
            if (m_selected != nullptr)
            {
                // Right first expands a collapsed item and only moves to the first child of one
                // already open. An item with a declared count but no children only expands.
                if (!(m_selected->state & TVIS_EXPANDED) && HasChildren(m_selected))
                {
                    Expand(m_selected, TVE_EXPAND, true);
                    return;
                }
                if (!m_selected->children.empty())
                {
                    Select(m_selected->children.front(), TVC_BYKEYBOARD);
                }
            }
            return;
        case VK_LEFT:
            if (m_selected != nullptr)
            {
                // Left collapses an open item or else moves to its parent; at top level with
                // nothing to collapse it does nothing.
                if (m_selected->state & TVIS_EXPANDED)
                {
                    Expand(m_selected, TVE_COLLAPSE, true);
                    return;
                }
                if (m_selected->parent != &m_root)
                {
                    Select(m_selected->parent, TVC_BYKEYBOARD);
                }
            }
            return;
        default:
            return;
        }
        if (target >= 0 && target < static_cast<int>(rows.size()))
        {
            Select(rows[static_cast<std::size_t>(target)], TVC_BYKEYBOARD);
        }
    }

    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Hwnd(), &ps);
        if (dc == nullptr)
        {
            return;
        }
        HGDIOBJ oldFont = SelectObject(dc, Font());
        RECT rc = Client();
        FillSys(dc, rc, COLOR_WINDOW);
        SetBkMode(dc, TRANSPARENT);
        std::vector<HTREEITEM> rows = VisibleRows();
        bool focused = Focused();
        DWORD style = Style();
        // Drawing starts at m_top and stops at the first row whose top reaches the client bottom.
        for (int row = m_top; row < static_cast<int>(rows.size()); ++row)
        {
            HTREEITEM item = rows[static_cast<std::size_t>(row)];
            RECT label = RowRect(row, item, true);
            if (label.top >= rc.bottom)
            {
                break;
            }
            int left = ItemLeft(item);
            int mid = (label.top + label.bottom) / 2;
            // Top-level items get buttons only with TVS_LINESATROOT, since no column is kept left
            // of them otherwise.
            if ((style & TVS_HASBUTTONS) && HasChildren(item) && (item->parent != &m_root || RootLines()))
            {
                // The 9x9 box is centred near the middle of the indent column before the item; the
                // horizontal bar is always drawn and the vertical one only while collapsed, giving
                // minus and plus.
                int bx = left - m_indent / 2 - 4;
                RECT box{bx, mid - 4, bx + 9, mid + 5};
                FillSys(dc, box, COLOR_WINDOW);
                FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
                HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
                HGDIOBJ oldPen = SelectObject(dc, pen);
                MoveToEx(dc, bx + 2, mid, nullptr);
                LineTo(dc, bx + 7, mid);
                if (!(item->state & TVIS_EXPANDED))
                {
                    MoveToEx(dc, bx + 4, mid - 2, nullptr);
                    LineTo(dc, bx + 4, mid + 3);
                }
                SelectObject(dc, oldPen);
                DeleteObject(pen);
            }
            // Without focus the selection is shown only with TVS_SHOWSELALWAYS, and then in the
            // button face colour instead of the highlight.
            bool selected = item == m_selected && (focused || (style & TVS_SHOWSELALWAYS));
            if (m_images != nullptr)
            {
                int cx = 0;
                int cy = 0;
                ImageList_GetIconSize(m_images, &cx, &cy);
                // The selected image is used for the selection item even when it is not
                // highlighted.
                ImageList_Draw(m_images, item == m_selected ? item->selectedImage : item->image, dc, left,
                               label.top + (ItemHeight() - cy) / 2, ILD_TRANSPARENT);
            }
            if (selected || item == m_dropHilite)
            {
                FillSys(dc, label, focused || item == m_dropHilite ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
            }
            SetTextColor(dc, !Enabled() ? GetSysColor(COLOR_GRAYTEXT)
                             : (selected && focused) || item == m_dropHilite ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                                             : GetSysColor(COLOR_WINDOWTEXT));
            RECT text = label;
            text.left += 2;
            DrawText(dc, item->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            if (item == m_selected && focused)
            {
                DrawFocusRect(dc, &label);
            }
        }
        SelectObject(dc, oldFont);
        EndPaint(Hwnd(), &ps);
    }

    TREEITEM_ m_root;
    // Every item allocated by Insert and not yet deleted.
    std::set<HTREEITEM> m_live;
    HTREEITEM m_selected = nullptr;
    HTREEITEM m_dropHilite = nullptr;
    HTREEITEM m_firstVisible = nullptr;
    HIMAGELIST m_images = nullptr;
    HIMAGELIST m_stateImages = nullptr;
    int m_itemHeight = 0;
    int m_indent = DEFAULT_INDENT;
    // Index into the visible rows of the row drawn at the top of the client area.
    int m_top = 0;
    // Set by a button press and consumed by the matching release, so each click notification pairs
    // with a press in this control.
    bool m_clickPending = false;
    bool m_rightClickPending = false;
};

} // namespace

void RegisterTreeViewClass()
{
    // CS_DBLCLKS makes WM_LBUTTONDBLCLK arrive, which Handle uses to toggle expansion.
    RegisterControlClass(WC_TREEVIEW, &ControlProc<TreeViewState>, CS_DBLCLKS, nullptr);
}

} // namespace win
