/*
 * Builds a small menu with a separator and a submenu, then checks lookups by position and state
 * changes by command id.
 */
#include <gtest/gtest.h>

#include "ui/Menu.h"

namespace {

TEST(Menu, TreeQueriesAndStates)
{
    CMenu menu;
    menu.AppendString(10, L"&Open");
    menu.AppendSeparator();
    auto sub = std::make_unique<CMenu>();
    sub->AppendString(20, L"Inner");
    menu.AppendPopup(L"&More", std::move(sub));
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuItemID(0), 10u);
    // A separator reads as 0, while a submenu and a position past the end both read as 0xFFFFFFFF.
    EXPECT_EQ(menu.GetMenuItemID(1), 0u);
    EXPECT_EQ(menu.GetMenuItemID(2), 0xFFFFFFFFu);
    EXPECT_EQ(menu.GetMenuItemID(7), 0xFFFFFFFFu);
    ASSERT_NE(menu.GetSubMenu(2), nullptr);
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);

    // Item 20 is only in the submenu, so the call on the parent has to search downwards.
    menu.CheckMenuItem(20, true);
    EXPECT_TRUE(menu.GetSubMenu(2)->GetItem(0)->flags & MF_CHECKED);
    menu.EnableMenuItem(10, false);
    EXPECT_TRUE(menu.GetItem(0)->flags & MF_GRAYED);
    menu.EnableMenuItem(10, true);
    EXPECT_FALSE(menu.GetItem(0)->flags & MF_GRAYED);
    menu.SetDefaultItem(10);
    EXPECT_EQ(menu.GetDefaultItem(), 10u);
    menu.SetDefaultItem(0);
    EXPECT_EQ(menu.GetDefaultItem(), 0xFFFFFFFFu);
}

TEST(Menu, HandlesAreDistinct)
{
    CMenu a, b;
    EXPECT_NE(a.GetHandle(), b.GetHandle());
}

}  // namespace
