/*
 * Checks a locked array used as a queue: elements are appended at the back and taken from the
 * front. The first two tests pin down, on one thread, what empty, duplicate and out-of-range
 * requests do. The last one lets several writers and one reader work on the same array and then
 * proves from the values alone that nothing went missing.
 */
#include "export/ThreadSafeMutableArray.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The count and the elements are read in separate calls, so the result is right only while no
// other thread removes elements.
std::vector<int> contents(const ThreadSafeMutableArray<int>& array)
{
    std::vector<int> out;
    for (quint64 i = 0; i < array.count(); ++i)
        out.push_back(*array.objectAtIndex(i));
    return out;
}

TEST(ThreadSafeMutableArray, PushIfUniqueAppendsOnlyNewElements)
{
    ThreadSafeMutableArray<int> array;
    EXPECT_FALSE(array.frontObject().has_value());
    EXPECT_FALSE(array.popObject().has_value());
    EXPECT_FALSE(array.objectAtIndex(0).has_value());

    array.pushObject(1);
    array.pushObject(2);
    EXPECT_FALSE(array.pushObjectIfUnique(2));
    EXPECT_EQ(contents(array), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(array.pushObjectIfUnique(3));
    EXPECT_EQ(contents(array), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(*array.frontObject(), 1);
    EXPECT_EQ(array.count(), 3u);

    EXPECT_EQ(*array.popObject(), 1);
    EXPECT_EQ(contents(array), (std::vector<int> { 2, 3 }));
    array.removeAllObjects();
    EXPECT_EQ(array.count(), 0u);
}

TEST(ThreadSafeMutableArray, RemovalsByIndexKeepTheOrderOfTheRest)
{
    ThreadSafeMutableArray<int> array;
    for (int i = 0; i < 5; ++i)
        array.pushObject(i);
    // The indexes refer to the array as it was before the call: 0 and 2 go, the repeated 2 removes
    // nothing more, and 9 is out of range and ignored.
    array.removeObjectsAtIndexes({ 2, 0, 2, 9 });
    EXPECT_EQ(contents(array), (std::vector<int> { 1, 3, 4 }));
    array.removeObjectAtIndex(1);
    array.removeObjectAtIndex(7);
    EXPECT_EQ(contents(array), (std::vector<int> { 1, 4 }));
}

// The batch processor's use: several threads append while one reads and
// removes the front; nothing is lost or duplicated, and each writer's own
// elements stay in its order.
TEST(ThreadSafeMutableArray, ConcurrentAppendsAndRemovalsLoseNothing)
{
    ThreadSafeMutableArray<int> array;
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 2000;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&array, w] {
            for (int i = 0; i < kPerWriter; ++i)
                array.pushObject(w * kPerWriter + i);
        });
    }
    std::vector<int> taken;
    // This thread alone removes elements and the writers append at the back, so the element read
    // at index 0 is still the one removed next.
    std::thread reader([&] {
        while (int(taken.size()) < kWriters * kPerWriter) {
            if (array.count() > 0) {
                taken.push_back(*array.objectAtIndex(0));
                array.removeObjectsAtIndexes({ 0 });
            }
        }
    });
    for (auto& t : writers)
        t.join();
    reader.join();

    std::vector<int> last(kWriters, -1);
    for (int v : taken) {
        // The value tells its writer: 4500 / 2000 is 2, so it is that writer's element 500.
        const int w = v / kPerWriter;
        EXPECT_GT(v, last[w]);
        last[w] = v;
    }
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(last[w], w * kPerWriter + kPerWriter - 1);
    EXPECT_EQ(array.count(), 0u);
}

} // namespace
