/*
 * Checks a doubly linked list of untyped pointers, mainly through a table of small edits applied
 * to a list holding 1, 2 and 3. After an edit the list is read forwards and backwards and compared
 * with the expected numbers, so a link broken in one direction only still shows. Separate tests
 * cover the empty list, searching among duplicates and the fact that elements are not owned.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ListPtr.h"

namespace {

// Turns a small number into a pointer that is compared but never followed, so the table can speak
// in plain numbers; 0 serves as the null element.
void* P(std::intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

std::vector<std::intptr_t> Contents(const CListPtr& list)
{
    std::vector<std::intptr_t> out;
    for (auto it = list.begin(); it != list.end(); ++it)
        out.push_back(reinterpret_cast<std::intptr_t>(*it));
    return out;
}

// Starts from end() and steps back before reading, since end() holds no element. This follows the
// backward links, which Contents does not use.
std::vector<std::intptr_t> Backwards(const CListPtr& list)
{
    std::vector<std::intptr_t> out;
    auto it = list.end();
    while (it != list.begin()) {
        --it;
        out.push_back(reinterpret_cast<std::intptr_t>(*it));
    }
    return out;
}

struct ListCase {
    const char* name;
    std::function<void(CListPtr&)> apply;  // runs on a list holding 1 2 3
    std::vector<std::intptr_t> expected;
};

}  // namespace

TEST(ListPtr, EmptyListReadsNullAndIgnoresRemovals)
{
    CListPtr list;
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.front(), nullptr);
    EXPECT_EQ(list.back(), nullptr);
    EXPECT_TRUE(list.begin() == list.end());
    list.pop_front();
    list.pop_back();
    // Erasing at end() is allowed and changes nothing, even with no node in the list.
    list.erase(list.end());
    list.remove(P(7));
    EXPECT_TRUE(list.find(P(7)) == list.end());
    EXPECT_EQ(list.size(), 0u);
}

TEST(ListPtr, Operations)
{
    const ListCase cases[] = {
        {"push_back", [](CListPtr& l) { l.push_back(P(4)); }, {1, 2, 3, 4}},
        {"push_front", [](CListPtr& l) { l.push_front(P(0)); }, {0, 1, 2, 3}},
        {"pop_front", [](CListPtr& l) { l.pop_front(); }, {2, 3}},
        {"pop_back", [](CListPtr& l) { l.pop_back(); }, {1, 2}},
        {"insert before middle", [](CListPtr& l) { l.insert(l.find(P(2)), P(9)); }, {1, 9, 2, 3}},
        {"insert before begin", [](CListPtr& l) { l.insert(l.begin(), P(9)); }, {9, 1, 2, 3}},
        {"insert before end appends", [](CListPtr& l) { l.insert(l.end(), P(9)); }, {1, 2, 3, 9}},
        {"erase middle", [](CListPtr& l) { l.erase(l.find(P(2))); }, {1, 3}},
        {"erase end does nothing", [](CListPtr& l) { l.erase(l.end()); }, {1, 2, 3}},
        {"remove absent does nothing", [](CListPtr& l) { l.remove(P(8)); }, {1, 2, 3}},
        {"remove only the first of two",
         [](CListPtr& l) {
             // The list is now 1 2 3 2; removing 2 takes the earlier one and leaves 1 3 2.
             l.push_back(P(2));
             l.remove(P(2));
         },
         {1, 3, 2}},
        {"null elements are kept", [](CListPtr& l) { l.push_back(nullptr); }, {1, 2, 3, 0}},
        {"clear", [](CListPtr& l) { l.clear(); }, {}},
        {"clear then reuse",
         [](CListPtr& l) {
             l.clear();
             l.push_back(P(5));
         },
         {5}},
        {"erase while walking",
         [](CListPtr& l) {
             for (auto it = l.begin(); it != l.end();) {
                 // Steps on before the erase, so the walk does not depend on the node being
                 // removed.
                 auto here = it++;
                 if (*here != P(2))
                     l.erase(here);
             }
         },
         {2}},
        {"advance an iterator after erasing its node",
         [](CListPtr& l) {
             auto it = l.begin();
             l.erase(it);
             // The iterator stands on the erased node and must still lead to 2, whose removal
             // leaves 3. With std::list this step would be undefined, so a change to how nodes are
             // freed has to keep it working.
             ++it;
             l.erase(it);
         },
         {3}},
    };
    for (const auto& c : cases) {
        CListPtr list;
        for (std::intptr_t v : {1, 2, 3})
            list.push_back(P(v));
        c.apply(list);
        EXPECT_EQ(Contents(list), c.expected) << c.name;
        std::vector<std::intptr_t> reversed(c.expected.rbegin(), c.expected.rend());
        EXPECT_EQ(Backwards(list), reversed) << c.name;
        EXPECT_EQ(list.size(), c.expected.size()) << c.name;
        // Reading the first or last number of an empty vector is undefined, so the cases that
        // expect nothing skip these checks.
        if (!c.expected.empty()) {
            EXPECT_EQ(list.front(), P(c.expected.front())) << c.name;
            EXPECT_EQ(list.back(), P(c.expected.back())) << c.name;
        }
    }
}

TEST(ListPtr, FindGivesTheFirstNodeHoldingThePointer)
{
    CListPtr list;
    for (std::intptr_t v : {5, 6, 5})
        list.push_back(P(v));
    auto it = list.find(P(5));
    ASSERT_TRUE(it == list.begin());
    ++it;
    EXPECT_EQ(*it, P(6));
    EXPECT_TRUE(list.find(P(6)) == it);
    // The iterator is now on the 6, while the search still stops at the first 5.
    EXPECT_FALSE(list.find(P(5)) == it);
}

TEST(ListPtr, DoesNotOwnItsElements)
{
    int value = 42;
    {
        // The element is a local variable, and a list that freed its contents on destruction would
        // free memory that never came from the heap.
        CListPtr list;
        list.push_back(&value);
        EXPECT_EQ(*static_cast<int*>(list.front()), 42);
    }
    EXPECT_EQ(value, 42);
}
