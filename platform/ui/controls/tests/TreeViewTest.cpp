/*
 * Tests tree-view selection and navigation through TreeFixture, which records TVN_SELCHANGING and
 * TVN_SELCHANGED from the parent and wraps item insertion, TVM_GETNEXTITEM and caret selection.
 * The tests check that selection notifies only on a change, that the action field tells
 * programmatic, mouse and keyboard changes apart, that children nest and become reachable after
 * expansion, and that deleting the selected item first moves the selection.
 */
#include "platform/ui/controls/tests/ControlTestSupport.h"

namespace win
{
namespace
{

using namespace testsupport;

struct TreeFixture : ::testing::Test
{
    void SetUp() override
    {
        // The handler is set before the tree is created. Each notification is copied into
        // selections by value, so its fields can be checked after it returns.
        parent.onNotify = [this](NMHDR* header) {
            if (header->code == TVN_SELCHANGED || header->code == TVN_SELCHANGING)
            {
                selections.push_back(*reinterpret_cast<NMTREEVIEW*>(header));
            }
        };
        tree = parent.Child(WC_TREEVIEW, TVS_SHOWSELALWAYS, 0, 0, 150, 200, 1000);
    }
    // Every item is appended with TVI_LAST under the given parent, with image 1 for both the
    // normal and the selected state; the returned handle is TVM_INSERTITEM's result.
    HTREEITEM Add(HTREEITEM under, const char* text, LPARAM data)
    {
        TVINSERTSTRUCT insert;
        insert.hParent = under;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.pszText = const_cast<char*>(text);
        insert.item.lParam = data;
        insert.item.iImage = insert.item.iSelectedImage = 1;
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    // code chooses the relation; item may be nullptr for relations that need no start item, such
    // as TVGN_ROOT and TVGN_CARET.
    HTREEITEM Next(HTREEITEM item, WPARAM code)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    BOOL Select(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }

    testing::VirtualTime time;
    Parent parent;
    HWND tree = nullptr;
    std::vector<NMTREEVIEW> selections;
};

TEST_F(TreeFixture, SelectItemNotifiesOnlyOnAChange)
{
    HTREEITEM devices = Add(TVI_ROOT, "Devices", 0x12 << 24);
    HTREEITEM inputs = Add(TVI_ROOT, "Input Channels", 0x13 << 24);
    EXPECT_EQ(Next(nullptr, TVGN_ROOT), devices);
    EXPECT_EQ(Next(devices, TVGN_NEXT), inputs);
    EXPECT_EQ(Next(inputs, TVGN_NEXT), nullptr);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), nullptr);
    EXPECT_TRUE(selections.empty());

    EXPECT_TRUE(Select(inputs));
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0].hdr.code, TVN_SELCHANGING);
    EXPECT_EQ(selections[1].hdr.code, TVN_SELCHANGED);
    // A selection made by message reports TVC_UNKNOWN, and itemOld is null because nothing was
    // selected before.
    EXPECT_EQ(selections[1].action, TVC_UNKNOWN);
    EXPECT_EQ(selections[1].itemOld.hItem, nullptr);
    EXPECT_EQ(selections[1].itemNew.hItem, inputs);
    EXPECT_EQ(selections[1].itemNew.lParam, 0x13 << 24);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), inputs);

    // Selecting the current item again still succeeds but adds no notifications.
    EXPECT_TRUE(Select(inputs));
    EXPECT_EQ(selections.size(), 2u);

    TVITEM item;
    item.mask = TVIF_TEXT;
    item.hItem = devices;
    char buffer[32] = {};
    item.pszText = buffer;
    // cchTextMax tells the tree the buffer size, here 32 chars.
    item.cchTextMax = sizeof(buffer);
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(buffer, "Devices");
}

TEST_F(TreeFixture, ClicksSelectWithTheMouseActionAndChildrenNest)
{
    HTREEITEM first = Add(TVI_ROOT, "Streams", 0x16 << 24);
    HTREEITEM second = Add(TVI_ROOT, "Settings", 0x11 << 24);
    HTREEITEM child = Add(second, "Child", 7);
    EXPECT_EQ(Next(second, TVGN_CHILD), child);
    EXPECT_EQ(Next(child, TVGN_PARENT), second);
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 3);

    Click(tree, 10, 18 + 9); // the second row
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1].action, TVC_BYMOUSE);
    EXPECT_EQ(selections[1].itemNew.hItem, second);
    // A second click on the selected row adds no notifications, and neither does a click below the
    // rows.
    Click(tree, 10, 18 + 9);
    EXPECT_EQ(selections.size(), 2u);
    Click(tree, 10, 190); // below the rows: nothing
    EXPECT_EQ(selections.size(), 2u);

    // Keys walk the visible rows; the child shows once its parent is expanded.
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(second));
    // Once second is expanded its child is the next visible row, so VK_DOWN moves the caret from
    // second to child.
    Key(tree, VK_DOWN);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), child);
    EXPECT_EQ(selections.back().action, TVC_BYKEYBOARD);

    // Deleting the selection moves it, with notification, before the item goes.
    selections.clear();
    // child is selected, so deleting it first moves the caret to its parent, with both
    // notifications.
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), second);
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1].itemNew.hItem, second);
    // TVI_ROOT deletes every item, leaving a count of 0 and no caret.
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), nullptr);
    (void)first;
}

} // namespace
} // namespace win
