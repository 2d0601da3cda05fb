// The power-of-two hash table keyed by a 32-bit integer: buckets of {first,
// last} chains, new entries at the tail of their bucket (key AND mask), nodes
// from the memory manager. Iteration visits the buckets in order and each
// chain from its first node, so for keys below the bucket count it is
// ascending key order. The table does not own its values.
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>

template <class T>
class CHash {
public:
    struct Node {
        Node* previous;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };

    explicit CHash(int32_t bucketCount = 512) : m_mask(bucketCount - 1)
    {
        m_buckets = static_cast<Bucket*>(
            MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(bucketCount), "Platform/Hash", 187, true));
    }
    ~CHash()
    {
        RemoveAll();
        MemoryManager::Free(m_buckets);
    }
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    void Insert(int32_t key, T* value)
    {
        Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), "Platform/Hash", 306, true));
        node->key = key;
        node->value = value;
        Bucket& b = m_buckets[static_cast<uint32_t>(key) & static_cast<uint32_t>(m_mask)];
        node->previous = b.last;
        if (b.last != nullptr) b.last->next = node;
        else b.first = node;
        b.last = node;
        ++m_count;
    }

    // The first node of the key, or null.
    Node* FindNode(int32_t key) const
    {
        for (Node* n = m_buckets[static_cast<uint32_t>(key) & static_cast<uint32_t>(m_mask)].first; n; n = n->next)
            if (n->key == key) return n;
        return nullptr;
    }
    T* Find(int32_t key) const
    {
        Node* n = FindNode(key);
        return n != nullptr ? n->value : nullptr;
    }

    // Unlinks and frees the first node of the key; its value is left alone.
    bool Remove(int32_t key)
    {
        Node* n = FindNode(key);
        if (n == nullptr) return false;
        Unlink(n);
        return true;
    }
    // Unlinks and frees the node of the key that holds this value.
    bool RemoveValue(int32_t key, const T* value)
    {
        for (Node* n = m_buckets[static_cast<uint32_t>(key) & static_cast<uint32_t>(m_mask)].first; n; n = n->next) {
            if (n->key == key && n->value == value) {
                Unlink(n);
                return true;
            }
        }
        return false;
    }

    // Frees every node, last bucket first, handing each value to `dispose`.
    template <class Dispose>
    void RemoveAll(Dispose dispose)
    {
        for (int32_t i = m_mask; i >= 0; --i) {
            Node* n = m_buckets[i].first;
            m_buckets[i].first = m_buckets[i].last = nullptr;
            while (n != nullptr) {
                Node* next = n->next;
                dispose(n->value);
                MemoryManager::Free(n);
                --m_count;
                n = next;
            }
        }
    }
    void RemoveAll()
    {
        RemoveAll([](T*) {});
    }

    // Visits every (key, value) in iteration order; the visitor may not change the table.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (int32_t i = 0; i <= m_mask; ++i)
            for (Node* n = m_buckets[i].first; n != nullptr; n = n->next) visit(n->key, n->value);
    }

    int32_t Count() const { return m_count; }
    int32_t BucketCount() const { return m_mask + 1; }
    const Bucket& BucketAt(int32_t i) const { return m_buckets[i]; }

private:
    void Unlink(Node* n)
    {
        Bucket& b = m_buckets[static_cast<uint32_t>(n->key) & static_cast<uint32_t>(m_mask)];
        if (n->previous != nullptr) n->previous->next = n->next;
        else b.first = n->next;
        if (n->next != nullptr) n->next->previous = n->previous;
        else b.last = n->previous;
        MemoryManager::Free(n);
        --m_count;
    }

    Bucket* m_buckets;
    int32_t m_mask;
    int32_t m_count = 0;
};
