#pragma once
// The order of the friends tree, as the friends panel shows it and the
// session windows read it: the default group "我的好友" (id 0) first, then
// the server's friend groups in the order they came; within a group the
// friends on line first, each part in the order given (that of the user
// ids). A friend of a group the list does not name is not listed.
//
// Threads: any; no state.
#include <list>
#include <vector>

#include "interfaces/IDlgMsg.h"
#include "interfaces/IMRecords.h"

std::list<tagContactTreeGroup> BuildContactTree(const std::vector<tagContactGroupItem>& groups,
                                                const std::vector<tagUSER_ITEM>& friends);
