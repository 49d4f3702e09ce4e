#include "records/arrays.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/python.h"
#include "records/frame.h"
#include "records/json_float.h"
#include "records/temporal.h"
#include "records/value_cache.h"

namespace pelmora::records {
namespace {

// A numpy array over the storage of `store` (a std::string or vector), which
// the array then owns: the decoded bytes become the table's without a copy.
template <typename T, typename Store>
py::array_t<T> owning(Store&& store, uint64_t count) {
  auto held = std::make_unique<std::decay_t<Store>>(std::move(store));
  const auto* values = reinterpret_cast<const T*>(held->data());
  py::capsule owner(held.get(), [](void* p) { std::unique_ptr<std::decay_t<Store>>(static_cast<std::decay_t<Store>*>(p)); });
  held.release();
  return py::array_t<T>({static_cast<py::ssize_t>(count)}, {static_cast<py::ssize_t>(sizeof(T))}, values, owner);
}

template <typename T, typename Convert>
py::object converted(const DecodedColumn& column, Convert&& convert) {
  py::array_t<T> array(static_cast<py::ssize_t>(column.rows));
  T* out = array.mutable_data();
  const uint32_t width = column.type.width;
  column.each([&](const Chunk& chunk, uint64_t r) { *out++ = convert(chunk.at(r, width)); });
  return std::move(array);
}

// Whether `test` holds for any value of the column.
template <typename Test>
bool any_value(const DecodedColumn& column, Test&& test) {
  for (const Chunk& chunk : column.chunks) {
    for (uint64_t r = 0; r < chunk.rows; ++r) {
      if (test(chunk.at(r, column.type.width))) return true;
    }
  }
  return false;
}

// The one chunk's bytes as the array itself, else a copy.
template <typename T>
py::object as_is(DecodedColumn& column) {
  if (column.chunks.size() == 1) return owning<T>(std::move(column.chunks[0].data), column.rows);
  return converted<T>(column, [](const char* at) { return load<T>(at); });
}

py::object integers(DecodedColumn& column) {
  const uint32_t width = column.type.width;
  if (width == 8) {
    const bool above_int64 = column.type.form == ArrayForm::Unsigned &&
                             any_value(column, [](const char* at) { return load<int64_t>(at) < 0; });
    return above_int64 ? as_is<uint64_t>(column) : as_is<int64_t>(column);
  }
  if (column.type.form == ArrayForm::Signed) {
    return converted<int64_t>(column, [width](const char* at) { return signed_at(at, width); });
  }
  return converted<int64_t>(column, [width](const char* at) { return static_cast<int64_t>(unsigned_at(at, width)); });
}

py::object floats(DecodedColumn& column, CellValues values) {
  const uint32_t width = column.type.width;
  if (values == CellValues::Records) {
    // The records hold null for NaN and infinities: a column of nothing but
    // those is a column of None, which pandas keeps as objects.
    if (!any_value(column, [width](const char* at) { return std::isfinite(float_at(at, width)); })) {
      return column_array(std::vector<py::object>(static_cast<size_t>(column.rows), borrowed(Py_None)));
    }
    // Prices and fees repeat: each distinct value is rendered once.
    std::vector<std::pair<uint64_t, double>> seen(4096, {~uint64_t{0}, 0.0});
    auto rendered = [width, &seen](const char* at) {
      const double d = float_at(at, width);
      if (!std::isfinite(d)) return std::numeric_limits<double>::quiet_NaN();
      const uint64_t bits = load<uint64_t>(reinterpret_cast<const char*>(&d));
      auto& [key, value] = seen[mix(bits) & 4095];
      if (key != bits) key = bits, value = json_float(d);
      return value;
    };
    return converted<double>(column, rendered);
  }
  if (width == 4) return converted<double>(column, [](const char* at) { return static_cast<double>(load<float>(at)); });
  return as_is<double>(column);
}

// Texts pandas keeps as Python objects: an object array of str, repeats sharing one.
py::object object_texts(const std::vector<Chunk>& chunks, uint64_t rows) {
  TextCache<> cache;
  py::array array(py::dtype("O"), py::array::ShapeContainer{static_cast<py::ssize_t>(rows)});
  auto* out = static_cast<PyObject**>(array.mutable_data());
  for (const Chunk& chunk : chunks) {
    for (uint64_t r = 0; r < chunk.rows; ++r, ++out) {
      const std::string_view bytes = chunk.text(r);
      py::object value = cache.get(bytes, [&] {
        return checked(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
      });
      Py_XDECREF(*out);
      *out = value.release().ptr();
    }
  }
  return std::move(array);
}

// One Arrow array per chunk over its texts' bytes and offsets, as one
// column in pandas' text dtype.
py::object arrow_texts(std::vector<Chunk>&& chunks, py::handle dtype) {
  py::object pa = py::module_::import("pyarrow");
  py::object type = pa.attr("large_string")();
  py::list arrays;
  for (Chunk& chunk : chunks) {
    py::list buffers;
    buffers.append(py::none());
    const size_t count = chunk.offsets.size();
    buffers.append(pa.attr("py_buffer")(owning<int64_t>(std::move(chunk.offsets), count)));
    const size_t size = chunk.data.size();
    buffers.append(pa.attr("py_buffer")(owning<uint8_t>(std::move(chunk.data), size)));
    arrays.append(pa.attr("Array").attr("from_buffers")(type, chunk.rows, buffers));
  }
  chunks = {};
  return module_attr("pd").attr("array")(pa.attr("chunked_array")(arrays, type), py::arg("dtype") = dtype);
}

py::object texts(DecodedColumn& column, py::handle dtype) {
  if (dtype.is_none()) return object_texts(column.chunks, column.rows);
  return arrow_texts(std::move(column.chunks), dtype);
}

// Date (days since the epoch as UInt16) or Date32 (as Int32).
int64_t day_at(const char* at, uint32_t width) { return width == 2 ? load<uint16_t>(at) : load<int32_t>(at); }

bool any_day_outside(const DecodedColumn& column, int64_t first, int64_t last) {
  return any_value(column, [&](const char* at) {
    const int64_t day = day_at(at, column.type.width);
    return day < first || day > last;
  });
}

// A text column's days as str() shows them, ten characters each; null
// outside Python's dates.
py::object day_texts(const DecodedColumn& column, py::handle dtype) {
  if (any_day_outside(column, kFirstDay, kLastDay)) return py::object();
  Chunk texts;
  texts.rows = column.rows;
  texts.data.resize(static_cast<size_t>(column.rows * 10));
  texts.offsets.resize(static_cast<size_t>(column.rows + 1));
  char* out = texts.data.data();
  int64_t last = std::numeric_limits<int64_t>::min();
  column.each([&](const Chunk& chunk, uint64_t r) {
    const int64_t day = day_at(chunk.at(r, column.type.width), column.type.width);
    if (day == last) std::memcpy(out, out - 10, 10);
    else write_day(day, out);
    last = day;
    out += 10;
  });
  for (size_t r = 0; r < texts.offsets.size(); ++r) texts.offsets[r] = static_cast<int64_t>(r * 10);
  std::vector<Chunk> chunks;
  chunks.push_back(std::move(texts));
  if (dtype.is_none()) return object_texts(chunks, column.rows);
  return arrow_texts(std::move(chunks), dtype);
}

// Days as the records' epoch milliseconds; null beyond the encoder's range.
py::object day_millis(const DecodedColumn& column) {
  if (any_day_outside(column, -kNanoRangeDays, kNanoRangeDays)) return py::object();
  return converted<int64_t>(column, [w = column.type.width](const char* at) { return day_at(at, w) * 86400000; });
}

}  // namespace

py::object arrow_text_dtype() {
  py::list sample;
  sample.append(py::str("a"));
  py::object dtype = module_attr("pd").attr("Series")(sample).attr("dtype");
  if (!py::getattr(dtype, "storage", py::none()).equal(py::str("pyarrow"))) return py::none();
  return dtype;
}

py::object straight_array(DecodedColumn& column, CellValues values, bool text_column, py::object& text_dtype) {
  if (column.any_null) return py::object();
  const bool records = values == CellValues::Records;
  switch (column.type.form) {
    case ArrayForm::Signed:
    case ArrayForm::Unsigned:
      return text_column ? py::object() : integers(column);
    case ArrayForm::Float:
      return text_column ? py::object() : floats(column, values);
    case ArrayForm::Text:
      if (!column.utf8) return py::object();
      if (!text_dtype) text_dtype = arrow_text_dtype();
      return texts(column, text_dtype);
    case ArrayForm::Day:
      if (!records) return py::object();
      if (!text_column) return day_millis(column);
      if (!text_dtype) text_dtype = arrow_text_dtype();
      return day_texts(column, text_dtype);
    case ArrayForm::Values:
      break;
  }
  return py::object();
}

}  // namespace pelmora::records
