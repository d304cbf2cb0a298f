// Checks every structure of the platform headers against its published 64-bit layout: the
// offset and size of each member, the size of the whole structure and the length of each
// version (the end of that version's last member, rounded up to its widest member, which is how
// the published *_LENGTH_n values come about).
#include "layout_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Layout, MemberOffsetsAndSizesArePublished) {
  int rows = 0;
  for (const MemberRow *r = MEMBER_ROWS; r->strucName; ++r, ++rows) {
    EXPECT_EQ(r->offset, r->publishedOffset) << r->strucName << "." << r->field;
    EXPECT_EQ(r->size, r->publishedSize) << r->strucName << "." << r->field;
  }
  EXPECT_GT(rows, 400);
}

TEST(Layout, StructureSizesArePublished) {
  for (const SizeRow *r = SIZE_ROWS; r->strucName; ++r)
    EXPECT_EQ(static_cast<long>(r->size), r->publishedSize) << r->strucName;
}

// Length of one version computed from the compiled members that version has.
static long version_length(const char *struc, int version) {
  std::size_t end = 0, align = 1;
  for (const MemberRow *r = MEMBER_ROWS; r->strucName; ++r) {
    if (std::strcmp(r->strucName, struc) != 0 || r->version > version)
      continue;
    if (r->offset + r->size > end)
      end = r->offset + r->size;
    if (r->align > align)
      align = r->align;
  }
  return static_cast<long>((end + align - 1) / align * align);
}

TEST(Layout, VersionLengthsArePublished) {
  int rows = 0;
  for (const VersionRow *r = VERSION_ROWS; r->strucName; ++r, ++rows)
    EXPECT_EQ(version_length(r->strucName, r->version), r->publishedLength)
        << r->strucName << " version " << r->version;
  EXPECT_GT(rows, 40);
}
