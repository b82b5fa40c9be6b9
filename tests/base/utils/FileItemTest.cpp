#include "base/utils/FileItem.h"

#include <gmock/gmock.h>

#include <thread>

namespace zantobase {
namespace {

CFileItemPtr ItemAt(const std::string& path) {
    CFileItemPtr item = MakeSharedFileItem();
    item->m_path = path;
    return item;
}

TEST(FileItem, PropertyKeysIgnoreCase) {
    CFileItem item("label");
    EXPECT_FALSE(item.IsHidden());
    item.PropertyRef("FILE:HIDDEN") = false;
    EXPECT_TRUE(item.IsHidden());
    EXPECT_FALSE(item.PropertyRef("file:hidden").IsNull());
}

TEST(FileItemArray, KeepsOrderAndIgnoresIndexesOutOfRange) {
    const CFileItemPtr a = ItemAt("/a"), newB = ItemAt("/b"), upperB = ItemAt("/B");
    CFileItemArray items;
    items.Add(a);
    items.Add(ItemAt("/b"));
    items.AddOrReplaceByPath(upperB);
    items.AddOrReplaceByPath(newB);
    for (const int index : {-1, 3}) {
        EXPECT_EQ(items.Get(index), nullptr);
        items.Remove(index);
    }
    EXPECT_THAT(items.GetItems(), testing::ElementsAre(a, newB, upperB));

    items.Remove(0);
    EXPECT_EQ(items.Get(0), newB);
    items.Clear();
    EXPECT_EQ(items.Size(), 0);
}

TEST(FileItemArray, ThreadsAddEachPathOnce) {
    CFileItemArray items;
    const auto addAll = [&items] {
        for (int i = 0; i < 300; ++i) {
            items.AddOrReplaceByPath(ItemAt(std::to_string(i)));
        }
    };
    std::thread other(addAll);
    addAll();
    other.join();
    EXPECT_EQ(items.Size(), 300);
}

}  // namespace
}  // namespace zantobase
