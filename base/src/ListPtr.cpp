/*
 * Keeps untyped pointers in a doubly linked ring closed by m_head, a node that holds no element
 * and serves as end(). Because of it, linking and unlinking need no special case for an empty list
 * or its ends. The list owns its nodes but not what the values point to.
 */
#include "base/ListPtr.h"

#include <new>

CListPtr::iterator::iterator(Node* node)
    : m_node(node), m_value(node->value), m_next(node->next), m_prev(node->prev)
{
}

CListPtr::iterator& CListPtr::iterator::operator++()
{
    *this = iterator(m_next);
    return *this;
}

CListPtr::iterator CListPtr::iterator::operator++(int)
{
    iterator before = *this;
    ++*this;
    return before;
}

CListPtr::iterator& CListPtr::iterator::operator--()
{
    *this = iterator(m_prev);
    return *this;
}

CListPtr::iterator CListPtr::iterator::operator--(int)
{
    iterator before = *this;
    --*this;
    return before;
}

CListPtr::CListPtr() : m_head{nullptr, &m_head, &m_head} {}

CListPtr::~CListPtr()
{
    clear();
}

CListPtr::iterator CListPtr::begin() const
{
    return iterator(m_head.next);
}

CListPtr::iterator CListPtr::end() const
{
    return iterator(&m_head);
}

void* CListPtr::front() const
{
    // On an empty list this is the null value of m_head itself.
    return m_head.next->value;
}

void* CListPtr::back() const
{
    return m_head.prev->value;
}

CListPtr::Node* CListPtr::LinkBefore(Node* where, void* value)
{
    // The new node gets its own links before the ring is touched, so a failed allocation leaves
    // the list as it was.
    Node* node = new (std::nothrow) Node{value, where, where->prev};
    if (node == nullptr)
        return nullptr;
    where->prev->next = node;
    where->prev = node;
    ++m_count;
    return node;
}

void CListPtr::Unlink(Node* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    delete node;
    --m_count;
}

void CListPtr::push_front(void* value)
{
    LinkBefore(m_head.next, value);
}

void CListPtr::push_back(void* value)
{
    LinkBefore(&m_head, value);
}

void CListPtr::pop_front()
{
    if (m_count != 0)
        Unlink(m_head.next);
}

void CListPtr::pop_back()
{
    if (m_count != 0)
        Unlink(m_head.prev);
}

CListPtr::iterator CListPtr::insert(iterator where, void* value)
{
    // An iterator without a node appends at the end, as end() does.
    Node* at = where.m_node != nullptr ? where.m_node : &m_head;
    Node* node = LinkBefore(at, value);
    return node != nullptr ? iterator(node) : end();
}

void CListPtr::erase(iterator where)
{
    if (where.m_node == nullptr || where.m_node == &m_head)
        return;
    Unlink(where.m_node);
}

CListPtr::iterator CListPtr::find(void* value) const
{
    for (Node* node = m_head.next; node != &m_head; node = node->next) {
        if (node->value == value)
            return iterator(node);
    }
    return end();
}

void CListPtr::remove(void* value)
{
    // Removes the first match only; without one, find gives end(), which erase ignores.
    erase(find(value));
}

void CListPtr::clear()
{
    Node* node = m_head.next;
    while (node != &m_head) {
        // Read before the delete, since the node's links are gone after it.
        Node* next = node->next;
        delete node;
        node = next;
    }
    m_head.next = m_head.prev = &m_head;
    m_count = 0;
}
