/*
 * Classifies the Native column types whose array can be built with no Python object per cell, and
 * copies such a column's bytes block by block. direct_kind accepts only plain integers, floats and
 * String; a Nullable or LowCardinality wrapper gives None. DirectColumn::read advances over one
 * block's values, checks String values for UTF-8 on the way, and keeps a copy of the exact span it
 * read.
 */
#include "records/native_direct.h"

namespace pelmora::records {

DirectKind direct_kind(const NativeType& type) {
  if (type.nullable || type.low_cardinality) return DirectKind::None;
  switch (type.base) {
    case NativeBase::Int8:
    case NativeBase::Int16:
    case NativeBase::Int32:
    case NativeBase::Int64:
      return DirectKind::Signed;
    case NativeBase::UInt8:
    case NativeBase::UInt16:
    case NativeBase::UInt32:
    case NativeBase::UInt64:
      return DirectKind::Unsigned;
    case NativeBase::Float32:
    case NativeBase::Float64:
      return DirectKind::Float;
    case NativeBase::String:
      return DirectKind::Text;
    default:
      return DirectKind::None;
  }
}

void DirectColumn::read(NativeReader& in, uint64_t count) {
  const size_t start = in.mark();
  if (kind == DirectKind::Text) {
    // valid_utf8 comes first in the && so it runs for every text. Reading has to continue past an
    // invalid one, since every value must be consumed to reach the block's end.
    for (uint64_t r = 0; r < count; ++r) utf8 = valid_utf8(in.text()) && utf8;
  } else {
    // Fixed-width values take count * width bytes; here the reader only advances over them.
    in.array(count, width);
  }
  // a block of its own, not one growing string: no spare capacity beside the arrays
  if (count != 0) blocks.emplace_back(in.since(start), count);
  rows += count;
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
    // Lead byte forms 110xxxxx, 1110xxxx and 11110xxx. Anything else, such as a stray continuation
    // byte or F8..FF, is invalid.
    if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // A lead byte needs `more` continuation bytes after it. Fewer left, as with E2 82 at the end,
    // is invalid.
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // C0 80 decodes to 0, below its minimum 0x80, so it is overlong. ED A0 80 decodes to 0xD800, a
    // surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += more + 1;
  }
  return true;
}

}  // namespace pelmora::records
