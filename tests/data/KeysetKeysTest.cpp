// The row identities of a keyset cursor: each key is found at its row whether the cursor's order is the
// rowids' own or any other, before and after rows are added and removed.

#include "data/RowStore.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using quorrin::data::KeysetKeys;

namespace {

// Every key at its row, and none of `missing`.
void expectFound(const KeysetKeys& keys, const std::vector<std::int64_t>& inOrder,
                 const std::vector<std::int64_t>& missing) {
    ASSERT_EQ(keys.size(), inOrder.size());
    for (std::size_t row = 0; row < inOrder.size(); ++row) {
        EXPECT_EQ(keys[row], inOrder[row]);
        EXPECT_EQ(keys.find(inOrder[row]), std::optional<std::size_t>(row)) << "key " << inOrder[row];
    }
    for (const std::int64_t key : missing)
        EXPECT_EQ(keys.find(key), std::nullopt) << "key " << key;
}

TEST(KeysetKeysTest, FindsEachKeyInRowidOrder) {
    const KeysetKeys keys({3, 7, 12, 40});
    expectFound(keys, {3, 7, 12, 40}, {0, 5, 13, 41});
}

TEST(KeysetKeysTest, FindsEachKeyInAnotherOrder) {
    const KeysetKeys keys({30, 10, 20, 5});
    expectFound(keys, {30, 10, 20, 5}, {0, 15, 31});
}

TEST(KeysetKeysTest, FindsEachKeyOnceAnAddedRowBreaksTheOrder) {
    KeysetKeys keys({1, 2, 3});
    keys.append(4);
    expectFound(keys, {1, 2, 3, 4}, {0, 5});
    keys.append(0);
    expectFound(keys, {1, 2, 3, 4, 0}, {5, -1});
}

TEST(KeysetKeysTest, ARemovedRowIsGoneAndTheNextOnesMoveUp) {
    KeysetKeys ascending({10, 20, 30});
    ascending.remove(1);
    expectFound(ascending, {10, 30}, {20});
    KeysetKeys shuffled({30, 10, 20});
    shuffled.remove(0);
    expectFound(shuffled, {10, 20}, {30});
}

} // namespace
