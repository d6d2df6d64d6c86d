#include <gtest/gtest.h>

#include "storage/Resources.h"

// This program is linked without ruxel_add_resources: the reader finds no
// section and says so, and every lookup comes back empty.
TEST(Resources, AnExecutableWithoutTheSectionHasNone)
{
    BResources resources;
    EXPECT_EQ(resources.InitCheck(), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(resources.CountResources(), 0);
    size_t size = 7;
    EXPECT_EQ(resources.LoadResource('ICON', 101, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(resources.GetResourceInfo(0, nullptr, nullptr, nullptr, nullptr));
}
