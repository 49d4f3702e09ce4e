/*
 * Builds, for one row of a decoded Native column, the Python value that clickhouse-connect's query
 * would give. The constructor imports once what the column's type needs: decimal.Decimal,
 * uuid.UUID with SafeUUID.unsafe, or the Enum label texts. operator() handles NULL, then
 * variable-width text, then fixed-width cells, and sends plain numbers through a bits cache before
 * value() builds the object by base type. all() runs operator() over every row of a column in
 * order. Date-times take the zone rule given at construction.
 */
#include "records/values.h"

#include <cstring>

#include "records/temporal.h"

namespace pelmora::records {
namespace {
// Native integers are little-endian. From Python 3.13 the public PyLong_FromNativeBytes reads
// them, with the unsigned flag for UInt columns; older versions use _PyLong_FromByteArray with
// little_endian set to 1.
py::object long_from_bytes(const char* at, uint32_t size, bool is_signed) {
#if PY_VERSION_HEX >= 0x030D0000
  return checked(PyLong_FromNativeBytes(at, size, Py_ASNATIVEBYTES_LITTLE_ENDIAN |
                                                      (is_signed ? 0 : Py_ASNATIVEBYTES_UNSIGNED_BUFFER)));
#else
  return checked(_PyLong_FromByteArray(reinterpret_cast<const unsigned char*>(at), size, 1, is_signed));
#endif
}

}  // namespace

ValueMaker::ValueMaker(const NativeType& type, TimeZoneRule zone) : type_(type), zone_(std::move(zone)) {
  // date_from_days and the date-time makers need the datetime C API, so it is loaded before any
  // cell is made.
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
      // Each label is decoded strictly first. A label that is not valid UTF-8 is decoded again
      // with "replace", so the constructor never fails on label bytes alone.
      for (const auto& [code, label] : type_.labels) {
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

py::object ValueMaker::operator()(const Chunk& chunk, uint64_t r) {
  if (chunk.null(r)) return borrowed(Py_None);
  // A width of 0 marks a variable-length text column, whose rows are read through chunk.text
  // rather than at a fixed offset.
  if (type_.width == 0) return text(chunk.text(r));
  const char* at = chunk.at(r, type_.width);
  switch (type_.base) {
    case NativeBase::FixedString:
      return checked(PyBytes_FromStringAndSize(at, static_cast<Py_ssize_t>(type_.width)));
    case NativeBase::UUID:
    case NativeBase::Int128:
    case NativeBase::Int256:
    case NativeBase::UInt128:
    case NativeBase::UInt256:
      return value(at, type_.width);
    default: {
      // The cache is made on the first fixed-width numeric cell. The key is the cell's width bytes
      // copied into a zeroed 64-bit value, so two cells of this column share one object only when
      // their bytes match.
      if (!numbers_) numbers_ = std::make_unique<BitsCache<>>();
      uint64_t bits = 0;
      std::memcpy(&bits, at, type_.width);
      return numbers_->get(bits, [&] { return value(at, type_.width); });
    }
  }
}

std::vector<py::object> ValueMaker::all(const DecodedColumn& column) {
  std::vector<py::object> out;
  out.reserve(static_cast<size_t>(column.rows));
  column.each([&](const Chunk& chunk, uint64_t r) { out.push_back((*this)(chunk, r)); });
  return out;
}

py::object ValueMaker::value(const char* at, uint32_t size) {
  switch (type_.base) {
    case NativeBase::Int8:
    case NativeBase::Int16:
    case NativeBase::Int32:
    case NativeBase::Int64: return checked(PyLong_FromLongLong(signed_at(at, size)));
    case NativeBase::UInt8:
    case NativeBase::UInt16:
    case NativeBase::UInt32:
    case NativeBase::UInt64: return checked(PyLong_FromUnsignedLongLong(unsigned_at(at, size)));
    case NativeBase::Int128:
    case NativeBase::Int256: return long_from_bytes(at, size, true);
    case NativeBase::UInt128:
    case NativeBase::UInt256: return long_from_bytes(at, size, false);
    case NativeBase::Float32:
    case NativeBase::Float64: return checked(PyFloat_FromDouble(float_at(at, size)));
    case NativeBase::Bool: return borrowed(load<uint8_t>(at) != 0 ? Py_True : Py_False);
    case NativeBase::Decimal32: return decimal(load<int32_t>(at));
    case NativeBase::Decimal64: return decimal(load<int64_t>(at));
    case NativeBase::UUID: return uuid(at);
    case NativeBase::Enum8:
    case NativeBase::Enum16: {
      // The code is read as signed, and a code with no label gives None.
      const int code = type_.base == NativeBase::Enum8 ? load<int8_t>(at) : load<int16_t>(at);
      auto it = labels_.find(code);
      return borrowed(it == labels_.end() ? Py_None : it->second.ptr());
    }
    case NativeBase::Date: return date_from_days(load<uint16_t>(at));
    case NativeBase::Date32: return date_from_days(load<int32_t>(at));
    case NativeBase::DateTime: return date_time(load<uint32_t>(at), 0);
    // Floor division, so that the fraction is never negative. With 1000 ticks per second and ticks
    // -1500, seconds goes from -1 to -2, the fraction is 500 and the microseconds are 500000,
    // which gives -1.5 s.
    case NativeBase::DateTime64: {
      const int64_t ticks = load<int64_t>(at);
      const int64_t per_second = type_.ticks_per_second;
      int64_t seconds = ticks / per_second;
      if (ticks % per_second < 0) --seconds;
      const int64_t fraction = ticks - seconds * per_second;
      return date_time(seconds, fraction * 1000000 / per_second);
    }
    case NativeBase::String:
    case NativeBase::FixedString: break;
  }
  // Reached for String and for FixedString, which operator() handles before calling value().
  raise(PyExc_SystemError, "Native column of an unexpected type");
}

// UTF-8 as it is; bytes that are no UTF-8 as their hex digits.
py::object ValueMaker::text(std::string_view bytes) {
  // Any failure other than a UnicodeDecodeError is rethrown. Invalid bytes such as ff 00 become
  // the text "ff00".
  auto make = [&]() {
    py::object s = stolen(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
    if (s) return s;
    if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) throw_pending();
    PyErr_Clear();
    py::object raw = checked(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
    return checked(PyObject_CallMethod(raw.ptr(), "hex", nullptr));
  };
  // The cache is keyed by the bytes' content and is made on the first text cell.
  if (!texts_) texts_ = std::make_unique<TextCache<>>();
  return texts_->get(bytes, make);
}

// No zone gives naive UTC fields. A UTC-equivalent zone gives the UTC fields with that zone
// attached. Any other zone shows the instant converted into the zone.
py::object ValueMaker::date_time(int64_t seconds, int64_t micros) {
  if (!zone_.zone) return utc_fields_datetime(seconds, micros, nullptr);
  if (zone_.utc_equivalent) return utc_fields_datetime(seconds, micros, zone_.zone.ptr());
  return zoned_datetime(seconds, micros, zone_.zone.ptr());
}

// The Decimal is built from the integer and then shifted by the scale. Unscaled 12345 with scale 2
// becomes Decimal('123.45').
py::object ValueMaker::decimal(int64_t unscaled) {
  py::object number = checked(PyLong_FromLongLong(unscaled));
  py::object value = checked(PyObject_CallOneArg(decimal_type_.ptr(), number.ptr()));
  if (type_.scale == 0) return value;
  py::object exponent = checked(PyLong_FromLong(-type_.scale));
  return checked(PyObject_CallMethod(value.ptr(), "scaleb", "O", exponent.ptr()));
}

// As clickhouse-connect builds them: the int set directly, marked unsafe.
py::object ValueMaker::uuid(const char* at) {
  // The 128-bit value high * 2^64 + low, little-endian.
  char little[16];
  // The cell stores the high 64 bits first, so the halves are swapped to get the little-endian
  // 16-byte number.
  std::memcpy(little, at + 8, 8);
  std::memcpy(little + 8, at, 8);
  py::object number = long_from_bytes(little, 16, false);
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(uuid_type_.ptr());
  py::object args = checked(PyTuple_New(0));
  // tp_new with empty arguments skips UUID.__init__. The generic setattr below goes around UUID's
  // own __setattr__, which refuses writes.
  py::object made = checked(type->tp_new(type, args.ptr(), nullptr));
  py::object int_name = checked(PyUnicode_InternFromString("int"));
  py::object safe_name = checked(PyUnicode_InternFromString("is_safe"));
  if (PyObject_GenericSetAttr(made.ptr(), int_name.ptr(), number.ptr()) < 0) throw_pending();
  if (PyObject_GenericSetAttr(made.ptr(), safe_name.ptr(), safe_unsafe_.ptr()) < 0) throw_pending();
  return made;
}

}  // namespace pelmora::records
