// The queue between an import and its conversion: the bytes come out as one
// text in order, whatever the sizes of the writes and the reads; the maker
// waits at the bound and not once the reader has gone; a failure is seen as
// one.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "converter/import/textqueue.h"

namespace {

std::string Piece(int i)
{
    // Sizes from 1 to beyond a block.
    return std::string(static_cast<std::size_t>(1 + i * 7919 % 300000), static_cast<char>('a' + i % 26));
}

TEST(TextQueue, TheTextComesOutInOrderWithinTheBound)
{
    TextQueue queue(2 * TextQueue::BLOCK_BYTES);
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += Piece(i);
    std::thread maker([&] {
        for (int i = 0; i < 200; ++i) {
            const std::string piece = Piece(i);
            queue.Write(piece.data(), piece.size());
        }
        queue.End(true);
    });
    std::string read;
    std::string buffer(100000, '\0');
    for (std::uint32_t count = 1;; count = (count * 31 + 7) % 100000 + 1) {
        const std::uint32_t got = queue.Read(buffer.data(), count);
        read.append(buffer, 0, got);
        if (got < count)
            break;
    }
    maker.join();
    EXPECT_FALSE(queue.HasFailed());
    EXPECT_EQ(read.size(), expected.size());
    EXPECT_TRUE(read == expected);
}

TEST(TextQueue, TheMakerWaitsAtTheBoundUntilTheReaderReadsOrCloses)
{
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closes" : "reads");
        TextQueue queue(TextQueue::BLOCK_BYTES); // one block waits
        std::atomic<int> written{0};
        std::thread maker([&] {
            const std::string block(TextQueue::BLOCK_BYTES, 'x');
            for (int i = 0; i < 3; ++i) {
                queue.Write(block.data(), block.size());
                ++written;
            }
        });
        // The first block waits, the second is held by the maker.
        while (written < 1)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(written, 1);
        std::string buffer(TextQueue::BLOCK_BYTES, '\0');
        if (closes) {
            queue.Close();
        } else {
            EXPECT_EQ(queue.Read(buffer.data(), TextQueue::BLOCK_BYTES), TextQueue::BLOCK_BYTES);
            EXPECT_EQ(queue.Read(buffer.data(), TextQueue::BLOCK_BYTES), TextQueue::BLOCK_BYTES);
        }
        maker.join();
        EXPECT_EQ(written, 3);
        EXPECT_EQ(queue.HasFailed(), closes);
    }
}

TEST(TextQueue, AFailedEndEndsTheReadAsAFailure)
{
    TextQueue queue(TextQueue::BLOCK_BYTES);
    queue.Write("abc", 3); // not a whole block: held back, and dropped by the failure
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.End(false);
    });
    char buffer[10];
    const std::uint32_t got = queue.Read(buffer, 10);
    maker.join();
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(queue.HasFailed());
}

} // namespace
