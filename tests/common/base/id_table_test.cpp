/*
 * Looks up small constant tables by id, by name and by pair value, with duplicates, misses, null
 * tables and rows placed behind the end entry.
 */
#include <gtest/gtest.h>

#include "common/base/id_table.h"

namespace {
const IdNameEntry kNames[] = {
    {1, "rsa"},
    {2, "sm2"},
    {2, "duplicate id"},
    {-1, "minus one"},
    {7, ""}, // end
    {8, "after the end"},
};
const IdPair kPairs[] = {{10, 100}, {11, 101}, {12, 100}, {-1, 5}, {-1, -1}, {13, 103}};
}

TEST(IdTable, Names)
{
    // A change of the entry's size stops the build here instead of failing at run time.
    static_assert(sizeof(IdNameEntry) == 36, "entries are 36 bytes");
    EXPECT_STREQ("sm2", IdTableGetName(2, kNames)) << "first entry wins";
    EXPECT_STREQ("minus one", IdTableGetName(-1, kNames));
    EXPECT_EQ(nullptr, IdTableGetName(8, kNames)) << "the end entry stops the search";
    EXPECT_EQ(nullptr, IdTableGetName(1, nullptr));
    EXPECT_EQ(2, IdTableFindName("sm2", kNames));
    // -1 means "not found", yet it is also a valid id in this table, so a result of -1 alone
    // cannot tell the two apart.
    EXPECT_EQ(-1, IdTableFindName("SM2", kNames)) << "case-sensitive";
    EXPECT_EQ(-1, IdTableFindName("sm", kNames)) << "exact name only";
    EXPECT_EQ(-1, IdTableFindName("after the end", kNames));
    EXPECT_EQ(-1, IdTableFindName(nullptr, kNames));
}

TEST(IdTable, Pairs)
{
    EXPECT_EQ(101, IdMapLookup(11, kPairs));
    EXPECT_EQ(5, IdMapLookup(-1, kPairs)) << "a pair is the end only when both are -1";
    // 13 stands behind the {-1, -1} pair and is not reached.
    EXPECT_EQ(-1, IdMapLookup(13, kPairs));
    EXPECT_EQ(10, IdMapReverseLookup(100, kPairs)) << "first pair wins";
    EXPECT_EQ(-1, IdMapReverseLookup(103, kPairs));
    EXPECT_EQ(-1, IdMapLookup(10, nullptr));
}
