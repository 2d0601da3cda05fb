// Walks a hash table bucket by bucket, each chain from its first node.
#pragma once

#include "Platform/Platform_Hash.h"

template <class T>
class HashIterator {
public:
    // The first value, or null for an empty table.
    T* Start(const CHash<T>* table)
    {
        m_table = table;
        m_bucket = 0;
        return SeekBucket();
    }
    // From the current bucket on, the first bucket with a chain; past the
    // last bucket the iterator ends (bucket -1) and answers null.
    T* SeekBucket()
    {
        for (; m_bucket >= 0 && m_bucket < m_table->BucketCount(); ++m_bucket) {
            m_node = m_table->BucketAt(m_bucket).first;
            if (m_node != nullptr) return m_node->value;
        }
        m_bucket = -1;
        m_node = nullptr;
        return nullptr;
    }
    // The next value; null once every bucket has been visited.
    T* Next()
    {
        if (m_node == nullptr) return nullptr;
        m_node = m_node->next;
        if (m_node != nullptr) return m_node->value;
        ++m_bucket;
        return SeekBucket();
    }

private:
    const CHash<T>* m_table = nullptr;
    int32_t m_bucket = -1;
    typename CHash<T>::Node* m_node = nullptr;
};
