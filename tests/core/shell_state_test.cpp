/*
 * Checks how PendingFiles, ServedFiles and UploadTable behave under threads and at their limits.
 */
#include "core/shell_state.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace tarvel {
namespace {

TEST(PendingFiles, NoFileIsLostWhenTheFirstLoadRacesAnArrival) {
  // Fifty rounds give the arrival thread many chances to overlap the load.
  for (int round = 0; round < 50; ++round) {
    PendingFiles pending;
    std::vector<std::string> offered_at_once;
    std::thread arrivals([&] {
      for (int i = 0; i < 200; ++i) {
        const std::string path = "/f" + std::to_string(i);
        // A false return means the pages had already loaded, so the caller must offer the file at
        // once.
        if (!pending.queue_until_loaded({path})) offered_at_once.push_back(path);
      }
    });
    const std::vector<std::string> drained = pending.mark_loaded_and_take();
    arrivals.join();
    // Every file is either drained by the load or offered at once, exactly once, in order.
    std::vector<std::string> all = drained;
    all.insert(all.end(), offered_at_once.begin(), offered_at_once.end());
    ASSERT_EQ(all.size(), 200u);
    // Drained files come first and at-once files after, so the combined list matches arrival order
    // only if nothing queued slips past the load.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(all[i], "/f" + std::to_string(i));
  }
}

TEST(ServedFiles, NumbersAreUniqueAcrossThreadsAndEntriesStay) {
  ServedFiles served;
  std::vector<std::thread> threads;
  // One result list per thread, so the threads write to separate vectors.
  std::vector<std::vector<ServedFiles::Offer>> offers(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) offers[t].push_back(served.offer("same.docx", "/tmp/same.docx"));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<uint64_t> numbers;
  for (const auto& list : offers) {
    for (const auto& offer : list) {
      numbers.insert(offer.number);
      EXPECT_EQ(offer.path, "/incoming/" + std::to_string(offer.number) + "/same.docx");
      EXPECT_EQ(served.local_path_of(offer.path), "/tmp/same.docx");
    }
  }
  // Four threads times 100 offers give 400 distinct numbers, exactly 1 to 400, with none skipped.
  EXPECT_EQ(numbers.size(), 400u);
  EXPECT_EQ(*numbers.begin(), 1u);
  EXPECT_EQ(*numbers.rbegin(), 400u);
  // An unknown number and a name differing only in case both find nothing.
  EXPECT_FALSE(served.local_path_of("/incoming/401/same.docx"));
  EXPECT_FALSE(served.local_path_of("/incoming/1/SAME.docx"));
}

TEST(UploadTable, GrowsByPiecesAndIsRemovedWhenTaken) {
  UploadTable uploads;
  EXPECT_TRUE(uploads.append("u1", "abc"));
  EXPECT_TRUE(uploads.append("u2", "xyz"));
  EXPECT_TRUE(uploads.append("u1", "def"));
  // Pieces for one key are joined in append order and kept apart from other keys, and take removes
  // the entry.
  EXPECT_EQ(uploads.take("u1")->joined(), "abcdef");
  EXPECT_FALSE(uploads.take("u1"));
  EXPECT_EQ(uploads.take("u2")->joined(), "xyz");
}

TEST(UploadTable, RefusesAPieceThatWouldPassTheLimit) {
  UploadTable uploads;
  const std::string big(UploadTable::kMaxUploadBytes / 2, 'x');
  EXPECT_TRUE(uploads.append("big", big));
  // The two halves bring the total to the limit, which is still accepted. One more byte is refused
  // and not stored, so the size and piece count stay as they were.
  EXPECT_TRUE(uploads.append("big", big));
  EXPECT_FALSE(uploads.append("big", "y"));
  const auto bytes = uploads.take("big");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size, UploadTable::kMaxUploadBytes);
  EXPECT_EQ(bytes->pieces.size(), 2u);
}

}  // namespace
}  // namespace tarvel
