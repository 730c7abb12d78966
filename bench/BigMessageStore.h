#pragma once
// The message store the benchmarks measure on: a tqa.db of 1,000,000 rows
// made by the sqlite3 program, with alice (1001) and bob (1002)'s
// 50,000-line conversation spread over it, the rest among 2,000 other pairs
// and 100 work groups; every 97th line holds "开会".
#include "MessageStoreFile.h"

inline void FillBigMessageStore(const CMessageStoreFile& file)
{
    file.Sql(
        "begin;"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) "
        "insert into res_msg(isgroup, fromid, toid, datetime, message, fontface, fontsize, fontcolor, fontflags) "
        "select case when i % 10 = 3 then 1 else null end, "
        "case when i % 40 = 0 then 1001 when i % 40 = 20 then 1002 else 2000 + i % 1000 end, "
        "case when i % 40 = 0 then 1002 when i % 40 = 20 then 1001 when i % 10 = 3 then i % 100 "
        "else 4000 + i % 2 end, "
        "'2024-05-01 08:00:00', "
        "case when i % 97 = 0 then cast(x'c4e3bac3a3accef7cce9bfaabbe1' as text) || i "
        "else 'line ' || i || ' of the day, nothing to note' end, "
        "'Tahoma', 9, 0, 0 from n;"
        "commit;");
}
