#pragma once
// A doubly linked list of untyped pointers. It owns its nodes, never the
// elements; it holds no lock (its owner guards it).
#include <cstdint>

#include "base/KVBaseExport.h"

class KVBASE_API CListPtr {
    struct Node {
        void* value;
        Node* next;
        Node* prev;
    };

public:
    // Designates one node (the sentinel for end). It keeps a copy of that
    // node's value and links, so an iterator whose node was just erased can
    // still be advanced: `erase(it); ++it;` stays valid as long as the next
    // node lives.
    class KVBASE_API iterator {
    public:
        iterator() = default;
        void* operator*() const { return m_value; }
        iterator& operator++();
        iterator operator++(int);
        iterator& operator--();
        iterator operator--(int);
        // Same node; an iterator kept across a change of its neighbours still
        // compares equal to a fresh one of the same node.
        bool operator==(const iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const iterator& other) const { return !(*this == other); }

    private:
        friend class CListPtr;
        explicit iterator(Node* node);

        Node* m_node = nullptr;
        void* m_value = nullptr;
        Node* m_next = nullptr;
        Node* m_prev = nullptr;
    };

    CListPtr();
    virtual ~CListPtr();
    CListPtr(const CListPtr&) = delete;
    CListPtr& operator=(const CListPtr&) = delete;

    iterator begin() const;
    iterator end() const;
    // The first and last element; null on an empty list.
    void* front() const;
    void* back() const;

    // When no node can be allocated the element is dropped.
    void push_front(void* value);
    void push_back(void* value);
    void pop_front();
    void pop_back();
    // Adds before the iterator's node; returns the new node (end when none
    // could be allocated).
    iterator insert(iterator where, void* value);
    // Nothing when where designates the sentinel.
    void erase(iterator where);
    iterator find(void* value) const;
    // Erases the first node holding value only.
    void remove(void* value);

    std::uint32_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    void clear();

private:
    Node* LinkBefore(Node* where, void* value);
    void Unlink(Node* node);

    mutable Node m_head;  // sentinel: value null, next = first, prev = last
    std::uint32_t m_count = 0;
};
