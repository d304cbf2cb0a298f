// Rows that compare the compiled layout of the MQ structures with their published layout.
// layout_rows.cpp (generated) fills them; layout_test.cpp walks them.
#ifndef TESTS_UNIT_PLATFORM_LAYOUT_ROWS_H
#define TESTS_UNIT_PLATFORM_LAYOUT_ROWS_H

#include <cstddef>

// One structure member: compiled offset and size against the published ones, the member's
// alignment and the first structure version that has it. Ended by a row with a null name.
struct MemberRow {
  const char *strucName;
  const char *field;
  std::size_t offset;
  std::size_t publishedOffset;
  std::size_t size;
  std::size_t publishedSize;
  std::size_t align;
  int version;
};

// One structure: its compiled size against the published length of its full layout.
struct SizeRow {
  const char *strucName;
  std::size_t size;
  long publishedSize;
};

// One structure version: the published length of that version (the *_LENGTH_n constant).
struct VersionRow {
  const char *strucName;
  int version;
  long publishedLength;
};

extern const MemberRow MEMBER_ROWS[];
extern const SizeRow SIZE_ROWS[];
extern const VersionRow VERSION_ROWS[];

#endif
