// The values clickhouse-connect's query gives for a decoded column (ints,
// floats, texts, bools, Decimal, bytes, UUID, dates and date-times, None for
// NULL), so the rows are built from them by the same rules as from a query
// result.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/py_ref.h"
#include "records/column.h"
#include "records/value_cache.h"

namespace pelmora::records {

// How a date-time column's values are shown: naive UTC, or in a zone.
struct TimeZoneRule {
  py::object zone;             // null: naive UTC fields
  bool utc_equivalent = false;  // fields of the UTC instant, zone attached
};

// Row r of a decoded chunk as the value clickhouse-connect's query gives.
class ValueMaker {
 public:
  // `zone` decides the date-times' zone; only text columns show it (the
  // epoch numbers are the same in every zone), so others pass a naive rule.
  ValueMaker(const NativeType& type, TimeZoneRule zone);

  py::object operator()(const Chunk& chunk, uint64_t r);
  // Every row's, in order.
  std::vector<py::object> all(const DecodedColumn& column);

 private:
  py::object value(const char* at, uint32_t size);
  py::object text(std::string_view bytes);
  py::object date_time(int64_t seconds, int64_t micros);
  py::object decimal(int64_t unscaled);
  py::object uuid(const char* at);

  const NativeType& type_;
  TimeZoneRule zone_;
  // Repeats of a value share one object.
  std::unique_ptr<BitsCache<>> numbers_;
  std::unique_ptr<TextCache<>> texts_;
  py::object decimal_type_, uuid_type_, safe_unsafe_;
  std::unordered_map<int, py::object> labels_;  // Enum: label text by value
};

}  // namespace pelmora::records
