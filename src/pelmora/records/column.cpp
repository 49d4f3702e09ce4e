#include "records/column.h"

#include <algorithm>
#include <cstring>

namespace pelmora::records {
namespace {

// `count` texts, each its length then its bytes, into an exactly sized chunk:
// one pass finds their sizes (pulling what the stream still owes), the
// second copies them from the bytes now in hand.
void read_texts(NativeReader& in, uint64_t count, Chunk& out) {
  const size_t start = in.mark();
  uint64_t total = 0;
  for (uint64_t r = 0; r < count; ++r) total += in.text().size();
  NativeReader block(in.since(start));
  out.data.resize(static_cast<size_t>(total));
  out.offsets.resize(static_cast<size_t>(count + 1));
  char* to = out.data.data();
  int64_t end = 0;
  for (uint64_t r = 0; r < count; ++r) {
    const std::string_view text = block.text();
    std::memcpy(to + end, text.data(), text.size());
    end += static_cast<int64_t>(text.size());
    out.offsets[r + 1] = end;
  }
  out.rows = count;
}

// Strict UTF-8, as the decoder's own check accepts it: no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more;
    uint32_t min, cp;
    if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += more + 1;
  }
  return true;
}

bool ascii(std::string_view bytes) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) high |= load<uint64_t>(bytes.data() + i);
  for (; i < bytes.size(); ++i) high |= static_cast<uint8_t>(bytes[i]);
  return (high & 0x8080808080808080ULL) == 0;
}

// Each text is UTF-8 when all of them together are and each starts a
// character (no continuation byte where one begins).
bool all_utf8(const Chunk& chunk) {
  if (ascii(chunk.data)) return true;
  if (!valid_utf8(chunk.data)) return false;
  for (uint64_t r = 0; r < chunk.rows; ++r) {
    const auto at = static_cast<size_t>(chunk.offsets[r]);
    if (at < chunk.data.size() && (static_cast<uint8_t>(chunk.data[at]) & 0xC0) == 0x80) return false;
  }
  return true;
}

void read_values(NativeReader& in, uint64_t count, uint32_t width, Chunk& out) {
  if (width == 0) return read_texts(in, count, out);
  const char* values = in.array(count, width);
  out.data.assign(values, static_cast<size_t>(count * width));
  out.rows = count;
}

// A LowCardinality column may expand to this many times the bytes it came
// in, and this much more: a few keys of a huge entry cannot take the memory.
constexpr uint64_t kMaxExpansion = 1024, kExpansionAllowance = uint64_t{64} << 20;

// The dictionary's values, then one key per row: each row gets its entry's
// bytes; with a nullable value type, entry 0 stands for NULL.
void read_low_cardinality(NativeReader& in, uint64_t count, const NativeType& type, Chunk& out) {
  const size_t start = in.mark();
  in.fixed<uint64_t>();  // dictionary format version
  const auto index_type = in.fixed<uint64_t>();
  const unsigned key_width_log = index_type & 0xFF;
  if (key_width_log > 3) raise(PyExc_ValueError, "Native data: bad LowCardinality index type");
  Chunk dictionary;
  read_values(in, in.fixed<uint64_t>(), type.width, dictionary);
  if (in.fixed<uint64_t>() != count) {
    raise(PyExc_ValueError, "Native data: LowCardinality row count differs from the block's");
  }
  const size_t key_width = size_t{1} << key_width_log;
  const char* keys = in.array(count, key_width);
  std::vector<uint64_t> entries(static_cast<size_t>(count));
  uint64_t expanded = 0;
  for (uint64_t r = 0; r < count; ++r) {
    std::memcpy(&entries[r], keys + r * key_width, key_width);  // little-endian host
    if (entries[r] >= dictionary.rows) raise(PyExc_ValueError, "Native data: LowCardinality index out of range");
    expanded += dictionary.bytes(entries[r], type.width).size();
  }
  if (expanded > kMaxExpansion * (in.mark() - start) + kExpansionAllowance) {
    raise(PyExc_ValueError, "Native data: LowCardinality column expands past its bound");
  }
  if (type.nullable) {
    out.nulls.resize(static_cast<size_t>(count));
    for (uint64_t r = 0; r < count; ++r) out.nulls[r] = entries[r] == 0;
  }
  out.data.resize(static_cast<size_t>(expanded));
  if (type.width == 0) out.offsets.resize(static_cast<size_t>(count + 1));
  size_t end = 0;
  for (uint64_t r = 0; r < count; ++r) {
    const std::string_view value = dictionary.bytes(entries[r], type.width);
    std::memcpy(&out.data[end], value.data(), value.size());
    end += value.size();
    if (type.width == 0) out.offsets[r + 1] = static_cast<int64_t>(end);
  }
  out.rows = count;
}

}  // namespace

void DecodedColumn::read(NativeReader& in, uint64_t count) {
  Chunk& chunk = chunks.emplace_back();
  if (type.low_cardinality) {
    read_low_cardinality(in, count, type, chunk);
  } else {
    if (type.nullable) {
      const char* flags = in.array(count, 1);
      chunk.nulls.assign(flags, flags + count);
    }
    read_values(in, count, type.width, chunk);
  }
  any_null = any_null || std::any_of(chunk.nulls.begin(), chunk.nulls.end(), [](uint8_t n) { return n != 0; });
  if (type.width == 0) utf8 = utf8 && all_utf8(chunk);
  rows += count;
}

}  // namespace pelmora::records
