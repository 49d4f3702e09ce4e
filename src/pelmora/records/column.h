// One result column decoded once from all its blocks, a chunk per block:
// the values' bytes back to back (texts as Arrow lays them out: their bytes,
// and where each starts), and which rows are NULL. Each chunk is sized
// exactly once, so nothing is copied as the answer grows. The rows and the
// tables are two views of it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/native_reader.h"
#include "records/native_type.h"

namespace pelmora::records {

struct Chunk {
  std::string data;              // fixed-width values, or the texts' bytes
  std::vector<int64_t> offsets;  // texts: value r is data[offsets[r], offsets[r + 1])
  std::vector<uint8_t> nulls;    // Nullable: 1 for a NULL row
  uint64_t rows = 0;

  bool null(uint64_t r) const { return !nulls.empty() && nulls[r] != 0; }
  const char* at(uint64_t r, uint32_t width) const { return data.data() + r * width; }
  std::string_view text(uint64_t r) const {
    return {data.data() + offsets[r], static_cast<size_t>(offsets[r + 1] - offsets[r])};
  }
  // Value r's bytes, of a fixed width or a text (`width` 0).
  std::string_view bytes(uint64_t r, uint32_t width) const {
    return width != 0 ? std::string_view(at(r, width), width) : text(r);
  }
};

struct DecodedColumn {
  explicit DecodedColumn(NativeType t) : type(std::move(t)) {}

  NativeType type;
  std::vector<Chunk> chunks;
  uint64_t rows = 0;
  bool any_null = false;
  bool utf8 = true;  // texts: every one is valid UTF-8

  // Appends one block's `count` values from `in`.
  void read(NativeReader& in, uint64_t count);

  // `each(chunk, r)` for every row, in order.
  template <typename Each>
  void each(Each&& each) const {
    for (const Chunk& chunk : chunks) {
      for (uint64_t r = 0; r < chunk.rows; ++r) each(chunk, r);
    }
  }

  // The bytes are no longer needed (a table's array holds the values).
  void forget() { chunks = {}; }
};

}  // namespace pelmora::records
