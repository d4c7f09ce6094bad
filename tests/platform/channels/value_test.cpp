/*
 * Tests the Value type and ValueMap. Value kinds are exact: int32, int64, double, string, null and
 * bool never compare equal across kinds, and the matching accessor returns nullptr for any other
 * kind. ValueMap keeps keys in insertion order, replaces a repeated key in place, and takes any
 * Value as a key. Lookup by QString matches string keys only. NaN keys, bare or nested inside
 * lists and maps, find and replace each other instead of piling up. Map equality depends on order,
 * and debugString shows each kind in its own notation.
 */
#include "platform/channels/value.h"

#include <gtest/gtest.h>

#include <limits>

namespace qorvel::channels {
namespace {

// The number 7 as int32, as int64 and as double gives three Values that are all unequal.
TEST(Value, IntegerWidthsStayApart) {
  const Value small(std::int32_t{7});
  const Value wide = Value::int64(7);
  EXPECT_TRUE(small.isInt32());
  EXPECT_TRUE(wide.isInt64());
  EXPECT_NE(small, wide);
  EXPECT_EQ(small.ifInt64(), nullptr);
  EXPECT_EQ(wide.ifInt32(), nullptr);
  EXPECT_EQ(wide.ifDouble(), nullptr);
  EXPECT_NE(Value(7.0), small);
}

TEST(Value, KindsAreExact) {
  EXPECT_TRUE(Value().isNull());
  EXPECT_TRUE(Value(nullptr).isNull());
  EXPECT_TRUE(Value(true).isBool());
  EXPECT_TRUE(Value("text").isString());
  EXPECT_EQ(*Value("文本").ifString(), QStringLiteral("文本"));
  EXPECT_TRUE(Value(ValueList{1, 2}).isList());
  EXPECT_TRUE(Value(ValueMap{}).isMap());
  // false and null differ, and so do the string "1" and the int 1.
  EXPECT_NE(Value(false), Value());
  EXPECT_NE(Value("1"), Value(1));
}

TEST(ValueMap, KeepsInsertionOrderAndReplacesInPlace) {
  ValueMap map{{"b", 1}, {"a", 2}};
  map.insert("c", 3);
  // Inserting "b" again replaces its value with 9 but keeps it first: the order stays b, a, c.
  map.insert("b", 9);
  ASSERT_EQ(map.size(), 3u);
  auto it = map.begin();
  EXPECT_EQ(it->first, Value("b"));
  EXPECT_EQ(it->second, Value(9));
  EXPECT_EQ((++it)->first, Value("a"));
  EXPECT_EQ((++it)->first, Value("c"));
}

TEST(ValueMap, KeysAreValuesAndTextLookupMatchesOnlyTexts) {
  ValueMap map;
  // The int key 5 and the string key "5" sit side by side as separate entries.
  map.insert(5, "five");
  map.insert("5", "text five");
  EXPECT_EQ(*map.find(Value(5)), Value("five"));
  EXPECT_EQ(*map.find(QStringLiteral("5")), Value("text five"));
  // An int64 5 does not find the int32 key 5.
  EXPECT_EQ(map.find(Value::int64(5)), nullptr);

  const Value value(map);
  EXPECT_EQ(*value.find(QStringLiteral("5")), Value("text five"));
  // find on a Value that is not a map gives nullptr.
  EXPECT_EQ(Value(1).find(QStringLiteral("5")), nullptr);
}

TEST(ValueMap, NanKeyIsFoundAndReplacedNotDuplicated) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ValueMap map;
  map.insert(nan, "first");
  map.insert(1.0, "one");
  // A NaN of either sign replaces the first NaN entry, so the size is 2 and the entry keeps its
  // first place.
  map.insert(-nan, "second");
  ASSERT_EQ(map.size(), 2u);
  ASSERT_NE(map.find(Value(nan)), nullptr);
  EXPECT_EQ(*map.find(Value(nan)), Value("second"));
  EXPECT_EQ(map.begin()->second, Value("second"));
  // NaN stays apart from other kinds and numbers.
  EXPECT_EQ(map.find(Value(QStringLiteral("nan"))), nullptr);
  EXPECT_EQ(*map.find(Value(1.0)), Value("one"));
  // Duplicate NaN keys in an initializer list collapse to one entry.
  EXPECT_EQ(ValueMap({{nan, 1}, {nan, 2}}).size(), 1u);
}

TEST(ValueMap, KeyHoldingNanIsFoundAndReplacedNotDuplicated) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Value listKey(ValueList{1, nan});
  const Value mapKey(ValueMap{{"x", ValueList{nan}}, {nan, "y"}});
  ValueMap map;
  map.insert(listKey, "first");
  map.insert(mapKey, "map");
  // A list or map equal to an earlier key, NaNs included, replaces that key's value instead of
  // adding an entry.
  map.insert(Value(ValueList{1, nan}), "second");
  map.insert(Value(ValueMap{{"x", ValueList{nan}}, {nan, "y"}}), "map again");
  ASSERT_EQ(map.size(), 2u);
  ASSERT_NE(map.find(listKey), nullptr);
  EXPECT_EQ(*map.find(listKey), Value("second"));
  EXPECT_EQ(*map.find(mapKey), Value("map again"));
  // Kinds stay apart inside keys too.
  EXPECT_EQ(map.find(Value(ValueList{Value::int64(1), nan})), nullptr);
  EXPECT_EQ(map.find(Value(ValueList{1, nan, nan})), nullptr);
}

TEST(ValueMap, OrderMattersForEquality) {
  // The same pairs in a different order make unequal maps.
  EXPECT_NE(Value(ValueMap{{"a", 1}, {"b", 2}}), Value(ValueMap{{"b", 2}, {"a", 1}}));
  EXPECT_EQ(Value(ValueMap{{"a", 1}, {"b", 2}}), Value(ValueMap{{"a", 1}, {"b", 2}}));
}

TEST(Value, DebugStringShowsKinds) {
  const Value value(ValueMap{{"n", 1},
                             {"l", Value::int64(2)},
                             {"d", 1.0},
                             {"s", "x\"y"},
                             {"list", ValueList{true, Value()}}});
  // int64 is written with an L suffix and doubles keep ".0"; strings are quoted with inner quotes
  // escaped, and null prints as null.
  EXPECT_EQ(value.debugString(),
            QStringLiteral(R"({"n": 1, "l": 2L, "d": 1.0, "s": "x\"y", "list": [true, null]})"));
}

}  // namespace
}  // namespace qorvel::channels
