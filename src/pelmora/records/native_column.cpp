/*
 * Decodes one Native column, block by block, into Python objects, one per row, appended to a
 * vector. The constructor prepares what the base type needs (Decimal, UUID with SafeUUID.unsafe,
 * or the enum labels as str), so the per-value paths do no imports. read unwraps the
 * LowCardinality and Nullable layouts into read_values. read_values reads Strings text by text,
 * builds wide and non-numeric fixed types value by value, and passes the other fixed-width values
 * through a cache keyed by their raw bits, so equal values share one object. value maps each base
 * type to its Python form; text and date_time apply the hex fallback and the column's zone rule.
 */
#include "records/native_column.h"

#include <algorithm>
#include <cstring>

#include "records/temporal.h"

namespace pelmora::records {
namespace {



// Builds a Python int from `size` little-endian bytes, signed or unsigned. On 3.13 and later, by
// the version check, this uses the public native-bytes call; older versions use the private
// byte-array constructor.
py::object long_from_bytes(const char* at, uint32_t size, bool is_signed) {
#if PY_VERSION_HEX >= 0x030D0000
  return checked(PyLong_FromNativeBytes(at, size, Py_ASNATIVEBYTES_LITTLE_ENDIAN |
                                                      (is_signed ? 0 : Py_ASNATIVEBYTES_UNSIGNED_BUFFER)));
#else
  return checked(_PyLong_FromByteArray(reinterpret_cast<const unsigned char*>(at), size, 1, is_signed));
#endif
}

// False for types that read_values must not key by up to 8 raw bytes in the bits cache. These are
// texts, byte strings, UUIDs and integers wider than 64 bits.
bool is_fixed_width_scalar(NativeBase base) {
  switch (base) {
    case NativeBase::String:
    case NativeBase::FixedString:
    case NativeBase::UUID:
    case NativeBase::Int128:
    case NativeBase::Int256:
    case NativeBase::UInt128:
    case NativeBase::UInt256:
      return false;
    default:
      return true;
  }
}

}  // namespace

NativeColumn::NativeColumn(NativeType type, TimeZoneRule zone) : type_(std::move(type)), zone_(std::move(zone)) {
  // Runs before any date or date-time value of this column is converted.
  temporal_init();
  switch (type_.base) {
    case NativeBase::Decimal32:
    case NativeBase::Decimal64: {
      py::object module = checked(PyImport_ImportModule("decimal"));
      decimal_type_ = checked(PyObject_GetAttrString(module.ptr(), "Decimal"));
      break;
    }
    case NativeBase::UUID: {
      py::object module = checked(PyImport_ImportModule("uuid"));
      uuid_type_ = checked(PyObject_GetAttrString(module.ptr(), "UUID"));
      py::object safe = checked(PyObject_GetAttrString(module.ptr(), "SafeUUID"));
      safe_unsafe_ = checked(PyObject_GetAttrString(safe.ptr(), "unsafe"));
      break;
    }
    case NativeBase::Enum8:
    case NativeBase::Enum16:
      for (const auto& [code, label] : type_.labels) {
        // A label that is not valid UTF-8 is decoded with replacement characters instead of
        // failing the column.
        py::object text = stolen(PyUnicode_DecodeUTF8(label.data(), static_cast<Py_ssize_t>(label.size()), nullptr));
        if (!text) {
          PyErr_Clear();
          text = checked(PyUnicode_DecodeUTF8(label.data(), static_cast<Py_ssize_t>(label.size()), "replace"));
        }
        labels_.emplace(code, std::move(text));
      }
      break;
    default:
      break;
  }
}

void NativeColumn::read(NativeReader& in, uint64_t rows, std::vector<py::object>& out) {
  if (type_.low_cardinality) return read_low_cardinality(in, rows, out);
  if (!type_.nullable) return read_values(in, rows, out);
  // The per-row null flag bytes come before the values. Their position is kept here and the reader
  // skips past them.
  const size_t nulls_at = in.mark();
  in.array(rows, 1);
  const size_t first = out.size();
  read_values(in, rows, out);
  const char* nulls = in.since(nulls_at).data();  // the values' reads may have moved the bytes
  for (uint64_t r = 0; r < rows; ++r) {
    // NULL rows are first filled with their decoded placeholder value and then overwritten with
    // None, so each row still owns exactly one slot.
    if (nulls[r] != 0) out[first + r] = borrowed(Py_None);
  }
}

void NativeColumn::read_low_cardinality(NativeReader& in, uint64_t rows, std::vector<py::object>& out) {
  in.fixed<uint64_t>();  // dictionary format version
  const auto index_type = in.fixed<uint64_t>();
  const unsigned key_width_log = index_type & 0xFF;
  if (key_width_log > 3) raise(PyExc_ValueError, "Native data: bad LowCardinality index type");
  const auto dictionary_size = in.fixed<uint64_t>();
  std::vector<py::object> dictionary;
  // The reserve is capped by the bytes remaining, so a huge declared dictionary size cannot
  // allocate ahead of the data.
  dictionary.reserve(static_cast<size_t>(std::min<uint64_t>(dictionary_size, in.remaining())));
  read_values(in, dictionary_size, dictionary);
  // With a nullable value type, entry 0 stands for NULL.
  if (type_.nullable && !dictionary.empty()) dictionary[0] = borrowed(Py_None);
  const auto count = in.fixed<uint64_t>();
  // A count that differs from the block's row count means the stream is inconsistent, so it raises
  // ValueError.
  if (count != rows) raise(PyExc_ValueError, "Native data: LowCardinality row count differs from the block's");
  // key_width_log values 0..3 give keys of 1, 2, 4 or 8 bytes. Each key is copied into a zeroed
  // uint64 and read from there.
  const size_t width = size_t{1} << key_width_log;
  const char* keys = in.array(count, width);
  for (uint64_t r = 0; r < count; ++r) {
    uint64_t key = 0;
    std::memcpy(&key, keys + r * width, width);  // little-endian host
    // Every key is checked against the dictionary before use. Rows with the same key share one
    // object, and NULL rows share the None at entry 0.
    if (key >= dictionary.size()) raise(PyExc_ValueError, "Native data: LowCardinality index out of range");
    out.push_back(dictionary[static_cast<size_t>(key)]);
  }
}

void NativeColumn::read_values(NativeReader& in, uint64_t rows, std::vector<py::object>& out) {
  if (type_.base == NativeBase::String) {
    for (uint64_t r = 0; r < rows; ++r) out.push_back(text(in.text()));
    return;
  }
  const uint32_t width = type_.width;
  const char* data = in.array(rows, width);
  // Wide integers, FixedString and UUID are built per value, with no caching.
  if (!is_fixed_width_scalar(type_.base)) {
    for (uint64_t r = 0; r < rows; ++r) out.push_back(value(data + r * width, width));
    return;
  }
  // The cache is made lazily on the first fixed-width block and then kept for the column's later
  // blocks.
  if (!numbers_) numbers_ = std::make_unique<BitsCache<>>();
  for (uint64_t r = 0; r < rows; ++r) {
    const char* at = data + r * width;
    // Bytes are zero-extended into a uint64: an Int16 of -1 (FF FF) keys as 0xFFFF. Equal bytes
    // return the cached object; otherwise value() makes one.
    uint64_t bits = 0;
    std::memcpy(&bits, at, width);
    out.push_back(numbers_->get(bits, [&] { return value(at, width); }));
  }
}

py::object NativeColumn::value(const char* at, uint32_t size) {
  switch (type_.base) {
    case NativeBase::Int8: return checked(PyLong_FromLong(load<int8_t>(at)));
    case NativeBase::Int16: return checked(PyLong_FromLong(load<int16_t>(at)));
    case NativeBase::Int32: return checked(PyLong_FromLong(load<int32_t>(at)));
    case NativeBase::Int64: return checked(PyLong_FromLongLong(load<int64_t>(at)));
    case NativeBase::UInt8: return checked(PyLong_FromUnsignedLong(load<uint8_t>(at)));
    case NativeBase::UInt16: return checked(PyLong_FromUnsignedLong(load<uint16_t>(at)));
    case NativeBase::UInt32: return checked(PyLong_FromUnsignedLong(load<uint32_t>(at)));
    case NativeBase::UInt64: return checked(PyLong_FromUnsignedLongLong(load<uint64_t>(at)));
    case NativeBase::Int128:
    case NativeBase::Int256: return long_from_bytes(at, size, true);
    case NativeBase::UInt128:
    case NativeBase::UInt256: return long_from_bytes(at, size, false);
    case NativeBase::Float32: return checked(PyFloat_FromDouble(load<float>(at)));
    case NativeBase::Float64: return checked(PyFloat_FromDouble(load<double>(at)));
    case NativeBase::Bool: return borrowed(load<uint8_t>(at) != 0 ? Py_True : Py_False);
    case NativeBase::Decimal32: return decimal(load<int32_t>(at));
    case NativeBase::Decimal64: return decimal(load<int64_t>(at));
    case NativeBase::FixedString: return fixed_bytes({at, size});
    case NativeBase::UUID: return uuid(at);
    case NativeBase::Enum8:
    case NativeBase::Enum16: {
      const int code = type_.base == NativeBase::Enum8 ? load<int8_t>(at) : load<int16_t>(at);
      auto it = labels_.find(code);
      // An enum code with no label gives None.
      return borrowed(it == labels_.end() ? Py_None : it->second.ptr());
    }
    case NativeBase::Date: return date(load<uint16_t>(at));
    case NativeBase::Date32: return date(load<int32_t>(at));
    case NativeBase::DateTime: return date_time(load<uint32_t>(at), 0);
    case NativeBase::DateTime64: {
      // Floor division: -1 tick at 1000 per second gives seconds -1 and fraction 999, which is
      // 999000 microseconds, rather than seconds 0 with a negative fraction.
      const int64_t ticks = load<int64_t>(at);
      const int64_t per_second = type_.ticks_per_second;
      int64_t seconds = ticks / per_second;
      if (ticks % per_second < 0) --seconds;
      const int64_t fraction = ticks - seconds * per_second;
      return date_time(seconds, fraction * 1000000 / per_second);
    }
    case NativeBase::String: break;
  }
  // Reached for String, which read_values handles before calling value, and for any base not
  // listed above.
  raise(PyExc_SystemError, "Native column of an unexpected type");
}

// UTF-8 as it is; bytes that are no UTF-8 as their hex digits.
py::object NativeColumn::text(std::string_view bytes) {
  // Invalid UTF-8 yields the hex digits of the bytes, so b'\xff' gives 'ff'. Any error other than
  // a decode error propagates.
  auto make = [&]() {
    py::object s = stolen(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
    if (s) return s;
    if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) throw_pending();
    PyErr_Clear();
    py::object raw = checked(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
    return checked(PyObject_CallMethod(raw.ptr(), "hex", nullptr));
  };
  // Converted texts are cached by their bytes, so repeated strings share one str.
  if (!texts_) texts_ = std::make_unique<TextCache<>>();
  return texts_->get(bytes, make);
}

py::object NativeColumn::fixed_bytes(std::string_view bytes) {
  return checked(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

py::object NativeColumn::date(int64_t days) {
  return date_from_days(days);
}

py::object NativeColumn::date_time(int64_t seconds, int64_t micros) {
  // With no zone the datetime is naive with UTC fields. With a zone equivalent to UTC it gets the
  // same fields plus that tzinfo. Any other zone goes through the zoned conversion.
  if (!zone_.zone) return utc_fields_datetime(seconds, micros, nullptr);
  if (zone_.utc_equivalent) return utc_fields_datetime(seconds, micros, zone_.zone.ptr());
  return zoned_datetime(seconds, micros, zone_.zone.ptr());
}

// Gives Decimal(unscaled).scaleb(-scale): 12345 at scale 2 becomes Decimal('123.45'). At scale 0
// the integral Decimal is returned unchanged.
py::object NativeColumn::decimal(int64_t unscaled) {
  py::object number = checked(PyLong_FromLongLong(unscaled));
  py::object value = checked(PyObject_CallOneArg(decimal_type_.ptr(), number.ptr()));
  if (type_.scale == 0) return value;
  py::object exponent = checked(PyLong_FromLong(-type_.scale));
  return checked(PyObject_CallMethod(value.ptr(), "scaleb", "O", exponent.ptr()));
}

// As clickhouse-connect builds them: the int set directly, marked unsafe.
py::object NativeColumn::uuid(const char* at) {
  // The 128-bit value high * 2^64 + low, little-endian.
  char little[16];
  // The Native bytes hold the high half first. Swapping the two 8-byte halves puts the low half
  // first, which is the little-endian 128-bit layout.
  std::memcpy(little, at + 8, 8);
  std::memcpy(little + 8, at, 8);
  py::object number = long_from_bytes(little, 16, false);
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(uuid_type_.ptr());
  py::object args = checked(PyTuple_New(0));
  // tp_new with empty arguments makes the object without running UUID.__init__. Both attributes
  // are then set through the generic setter, bypassing the class's own __setattr__.
  py::object made = checked(type->tp_new(type, args.ptr(), nullptr));
  py::object int_name = checked(PyUnicode_InternFromString("int"));
  py::object safe_name = checked(PyUnicode_InternFromString("is_safe"));
  if (PyObject_GenericSetAttr(made.ptr(), int_name.ptr(), number.ptr()) < 0) throw_pending();
  if (PyObject_GenericSetAttr(made.ptr(), safe_name.ptr(), safe_unsafe_.ptr()) < 0) throw_pending();
  return made;
}

}  // namespace pelmora::records
