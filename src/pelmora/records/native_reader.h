// Bounds-checked reading of ClickHouse Native bytes, whole or pulled piece by
// piece as an answer streams in: running past the end raises ValueError,
// whatever the stream claims.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "core/py_ref.h"

namespace pelmora::records {

// A value of type T stored at `at` (the host, like the format, little-endian).
template <typename T>
T load(const char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Integers and floats of `width` bytes, widened.
inline int64_t signed_at(const char* at, uint32_t width) {
  switch (width) {
    case 1: return load<int8_t>(at);
    case 2: return load<int16_t>(at);
    case 4: return load<int32_t>(at);
    default: return load<int64_t>(at);
  }
}
inline uint64_t unsigned_at(const char* at, uint32_t width) {
  uint64_t v = 0;
  std::memcpy(&v, at, width);  // little-endian host
  return v;
}
inline double float_at(const char* at, uint32_t width) {
  return width == 4 ? static_cast<double>(load<float>(at)) : load<double>(at);
}

// Appends the next piece of the bytes to `into`; false once there are none.
using NativeSource = std::function<bool(std::string& into)>;

class NativeReader {
 public:
  explicit NativeReader(std::string_view data)
      : begin_(data.data()), p_(data.data()), end_(data.data() + data.size()) {}
  // Pulls from `source` only when the bytes held run out. A pull may move
  // them: a view taken earlier lives until the next read, a mark() until
  // the next forget().
  explicit NativeReader(NativeSource source)
      : source_(std::move(source)), begin_(held_.data()), p_(begin_), end_(begin_) {}
  NativeReader(const NativeReader&) = delete;
  NativeReader& operator=(const NativeReader&) = delete;

  bool at_end() { return p_ == end_ && !pull(); }

  // Bytes held and not yet read (more may follow from the source).
  size_t remaining() const { return static_cast<size_t>(end_ - p_); }

  // The bytes read from here on can be looked at again with since().
  size_t mark() const { return static_cast<size_t>(p_ - begin_); }
  std::string_view since(size_t mark) const { return {begin_ + mark, static_cast<size_t>(p_ - begin_) - mark}; }
  // The bytes read so far are no longer needed (between blocks).
  void forget() {
    if (!source_) return;
    held_.erase(0, static_cast<size_t>(p_ - begin_));
    begin_ = p_ = held_.data();
    end_ = p_ + held_.size();
  }

  // LEB128, at most ten bytes.
  uint64_t varint() {
    if (remaining() >= 10) return varint_in_hand();
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const auto byte = static_cast<uint8_t>(*take(1));
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    raise(PyExc_ValueError, "Native data: variable-length number too long");
  }

  std::string_view bytes(uint64_t n) {
    const char* at = take(n);
    return {at, static_cast<size_t>(n)};
  }

  std::string_view text() { return bytes(varint()); }

  template <typename T>
  T fixed() {
    T value;
    std::memcpy(&value, take(sizeof(T)), sizeof(T));
    return value;
  }

  // Start of `count` values of `width` bytes each, all there before any of
  // them is used (so a huge count cannot make anyone reserve memory).
  const char* array(uint64_t count, size_t width) {
    if (width != 0 && count > std::numeric_limits<uint64_t>::max() / width) truncated();
    return take(count * width);
  }

  // At least `n` more bytes are there, else ValueError.
  void require(uint64_t n) {
    while (n > remaining()) {
      if (!pull()) truncated();
    }
  }

 private:
  // All ten bytes a varint may take are held: no check per byte.
  uint64_t varint_in_hand() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const auto byte = static_cast<uint8_t>(*p_++);
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    raise(PyExc_ValueError, "Native data: variable-length number too long");
  }
  const char* take(uint64_t n) {
    require(n);
    const char* at = p_;
    p_ += n;
    return at;
  }
  // One more piece from the source, kept after the bytes not yet read.
  bool pull() {
    if (!source_) return false;
    const size_t read = static_cast<size_t>(p_ - begin_);
    const size_t before = held_.size();
    bool more = true;
    while (more && held_.size() == before) more = source_(held_);
    begin_ = held_.data();
    p_ = begin_ + read;
    end_ = begin_ + held_.size();
    return held_.size() > before;
  }
  [[noreturn]] static void truncated() { raise(PyExc_ValueError, "Native data ends inside a block"); }

  NativeSource source_;
  std::string held_;  // pulled bytes from the last forget() on
  const char* begin_;
  const char* p_;
  const char* end_;
};

}  // namespace pelmora::records
