// A Native result decoded block by block into whole columns, before any row
// or table is made of them.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/py_ref.h"
#include "records/column.h"
#include "records/values.h"

namespace pelmora::records {

// The zone rule of a date-time column (`name`, the zone named in its type or
// empty); nullopt declines, and the result is read the other way.
using ZoneOf = std::function<std::optional<TimeZoneRule>(py::handle name, const std::string& type_zone)>;

// Whether a column's date-times show their zone (others are read naive).
using ShowsZone = std::function<bool(py::handle name)>;

struct NativeTable {
  py::object keys;  // tuple of the column names (or the fixed ones)
  std::vector<DecodedColumn> columns;
  std::vector<TimeZoneRule> zones;  // how each column's date-times are shown
  size_t rows = 0;

  // A column's values as clickhouse-connect's query gives them.
  std::vector<py::object> values(size_t column) const {
    return ValueMaker(columns[column].type, zones[column]).all(columns[column]);
  }
};

// The blocks `in` gives, decoded one by one (the bytes of those before are
// let go). nullopt for a column type not decoded here, or `fixed_names`
// (used in place of the result's own) of another count than the columns. No
// bytes at all give no columns. Truncated or malformed bytes raise
// ValueError. `block_info`: each block opens with its
// block info, as a server sends Native to a client that names protocol
// revision 51903 or later.
std::optional<NativeTable> native_table(NativeReader& in, py::handle fixed_names, const ShowsZone& shows_zone,
                                        const ZoneOf& zone_of, bool block_info = false);

}  // namespace pelmora::records
