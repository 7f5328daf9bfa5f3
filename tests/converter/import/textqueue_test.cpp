// The queue between an import and its conversion: the blocks come out as
// one text in order, whatever the sizes of the reads; the maker waits at the
// bound and not once the reader has gone; a failure is seen as one.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "converter/import/textqueue.h"

namespace {

TEST(TextQueue, BlocksComeOutInOrderWithinTheBound)
{
    constexpr std::size_t BOUND = 1000;
    TextQueue queue(BOUND);
    std::string expected;
    std::atomic<bool> madeAll{false};
    std::thread maker([&] {
        for (int i = 0; i < 3000; ++i) {
            // Sizes from 1 to beyond the bound: the one block larger than it goes alone.
            std::string block(static_cast<std::size_t>(1 + i * 7 % 1500), static_cast<char>('a' + i % 26));
            queue.Put(block);
            EXPECT_TRUE(block.empty());
        }
        madeAll = true;
        queue.End(true);
    });
    for (int i = 0; i < 3000; ++i)
        expected += std::string(static_cast<std::size_t>(1 + i * 7 % 1500), static_cast<char>('a' + i % 26));

    std::string read;
    char buffer[777];
    for (std::uint32_t count = 1;; count = count % 777 + 13) {
        const std::uint32_t got = queue.Read(buffer, count);
        read.append(buffer, got);
        if (got < count)
            break;
    }
    maker.join();
    EXPECT_TRUE(madeAll);
    EXPECT_FALSE(queue.HasFailed());
    EXPECT_EQ(read, expected);
}

TEST(TextQueue, TheMakerWaitsAtTheBoundUntilTheReaderReadsOrCloses)
{
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closes" : "reads");
        TextQueue queue(10);
        std::atomic<int> put{0};
        std::thread maker([&] {
            for (int i = 0; i < 3; ++i) {
                std::string block(6, 'x');
                queue.Put(block);
                ++put;
            }
        });
        // The first block fits, the second would pass the bound.
        while (put < 1)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(put, 1);
        char buffer[6];
        if (closes) {
            queue.Close();
        } else {
            EXPECT_EQ(queue.Read(buffer, 6), 6u);
            EXPECT_EQ(queue.Read(buffer, 6), 6u);
        }
        maker.join();
        EXPECT_EQ(put, 3);
        EXPECT_EQ(queue.HasFailed(), closes);
    }
}

TEST(TextQueue, AFailedEndEndsTheReadAsAFailure)
{
    TextQueue queue(100);
    std::string block = "abc";
    queue.Put(block);
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.End(false);
    });
    char buffer[10];
    const std::uint32_t got = queue.Read(buffer, 10);
    maker.join();
    EXPECT_LT(got, 10u);
    EXPECT_TRUE(queue.HasFailed());
}

} // namespace
