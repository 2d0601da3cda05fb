// A doubly linked list of pointers whose nodes come from the memory manager:
// appending puts the value after the last node, removing unlinks the first
// node that holds it. The values are not owned; Clear says what happens to them.
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>

enum : int {
    SLIST_KEEP_VALUES = 0,   // leave the values alone
    SLIST_DELETE_VALUES = 1, // delete each through its virtual destructor
    SLIST_FREE_VALUES = 2,   // free each through the memory manager
};

template <class T>
class SLinkedList {
public:
    struct Node {
        Node* next;
        Node* previous;
        T* value;
    };

    SLinkedList() = default;
    ~SLinkedList() { Clear(SLIST_KEEP_VALUES); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    void Append(T* value)
    {
        Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), "Platform/SLinkedList", 52, true));
        node->value = value;
        node->previous = m_last;
        if (m_last != nullptr) m_last->next = node;
        else m_first = node;
        m_last = node;
        ++m_count;
    }

    bool Remove(const T* value)
    {
        for (Node* node = m_first; node != nullptr; node = node->next) {
            if (node->value != value) continue;
            if (node->previous != nullptr) node->previous->next = node->next;
            else m_first = node->next;
            if (node->next != nullptr) node->next->previous = node->previous;
            else m_last = node->previous;
            MemoryManager::Free(node);
            --m_count;
            return true;
        }
        return false;
    }

    bool Contains(const T* value) const
    {
        for (Node* node = m_first; node != nullptr; node = node->next)
            if (node->value == value) return true;
        return false;
    }

    void Clear(int mode)
    {
        Node* node = m_first;
        m_first = m_last = nullptr;
        m_count = 0;
        while (node != nullptr) {
            Node* next = node->next;
            if (mode == SLIST_DELETE_VALUES) delete node->value;
            else if (mode == SLIST_FREE_VALUES) MemoryManager::Free(node->value);
            MemoryManager::Free(node);
            node = next;
        }
    }

    Node* First() const { return m_first; }
    Node* Last() const { return m_last; }
    int32_t Count() const { return m_count; }

private:
    Node* m_first = nullptr;
    Node* m_last = nullptr;
    int32_t m_count = 0;
};
