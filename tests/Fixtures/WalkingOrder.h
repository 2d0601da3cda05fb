// The walking order of a named-value list, worked out apart from the list:
// bucket (CRC-32 of the name AND 63) by bucket, each bucket newest first.
#pragma once

#include "Platform/Hash.h"

#include <map>
#include <string>
#include <vector>

inline std::vector<std::string> BucketOrder(const std::vector<std::string>& namesInInsertionOrder)
{
    std::map<int, std::vector<std::string>> buckets;
    for (const std::string& name : namesInInsertionOrder) {
        auto& chain = buckets[static_cast<int>(CRC32_String(name.c_str()) & 63)];
        chain.insert(chain.begin(), name);
    }
    std::vector<std::string> order;
    for (auto& [bucket, chain] : buckets) order.insert(order.end(), chain.begin(), chain.end());
    return order;
}
