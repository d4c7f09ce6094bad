/*
 * Checks prefaultWritable on a fresh anonymous mapping of 16 pages, using mincore to see which
 * pages the kernel holds resident before and after each call. The fixture maps the pages in SetUp
 * and unmaps them in TearDown, and each test first expects no page to be resident, so nothing may
 * touch the mapping before resident() runs.
 */
#include "host/os/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace qorvel::host {
namespace {

// Pages of a fresh anonymous mapping are resident only once touched.
class FreshPages : public ::testing::Test {
 protected:
  void SetUp() override {
    page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    memory = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                  -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
  }
  void TearDown() override {
    // memory starts as MAP_FAILED, so a failed mmap leaves nothing to unmap.
    if (memory != MAP_FAILED) munmap(memory, kPages * page);
  }
  std::vector<bool> resident() const {
    std::vector<unsigned char> bits(kPages);
    EXPECT_EQ(mincore(memory, kPages * page, bits.data()), 0);
    std::vector<bool> out;
    // mincore sets the lowest bit of each byte for a resident page, and only that bit is read.
    for (unsigned char b : bits) out.push_back(b & 1);
    return out;
  }
  char* at(std::size_t pageIndex, std::size_t offset = 0) const {
    return static_cast<char*>(memory) + pageIndex * page + offset;
  }

  static constexpr std::size_t kPages = 16;
  std::size_t page = 0;
  void* memory = MAP_FAILED;
};

TEST_F(FreshPages, MapsInEveryPageTheRangeTouchesEvenPartlyAndNoOther) {
  ASSERT_EQ(resident(), std::vector<bool>(kPages, false));
  // From the middle of page 2 to the first byte of page 5.
  ASSERT_TRUE(prefaultWritable(at(2, page / 2), page * 2 + page / 2 + 1));
  std::vector<bool> want(kPages, false);
  // The byte range ends at offset 5 * page, so page 5 counts even though only one of its bytes is
  // covered.
  for (std::size_t i = 2; i <= 5; ++i) want[i] = true;
  EXPECT_EQ(resident(), want);
  EXPECT_EQ(*at(3, 7), 0) << "the contents stay as they were";
}

TEST_F(FreshPages, NothingOrNoPlaceMapsNothing) {
  // A null start and a zero length are both refused with false.
  EXPECT_FALSE(prefaultWritable(nullptr, page));
  EXPECT_FALSE(prefaultWritable(memory, 0));
  EXPECT_EQ(resident(), std::vector<bool>(kPages, false));
}

}  // namespace
}  // namespace qorvel::host
