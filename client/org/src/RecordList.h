#pragma once
// The managers' lists keep each record once, in the order it first came: a
// record the server sends again replaces the earlier one in its place.
#include <algorithm>
#include <vector>

template <typename Record, typename Same>
void UpsertRecord(std::vector<Record>& list, const Record& record, Same same)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const Record& r) { return same(r, record); });
    if (it == list.end())
        list.push_back(record);
    else
        *it = record;
}

// Copies of the records that match.
template <typename Record, typename Match>
std::vector<Record> RecordsWhere(const std::vector<Record>& list, Match match)
{
    std::vector<Record> out;
    std::copy_if(list.begin(), list.end(), std::back_inserter(out), match);
    return out;
}
