// Records straight from ClickHouse Native bytes: each decoded column becomes
// the values clickhouse-connect's query would give, and the rows are built
// from them by the same rules as `build` applies to a query result.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/py_ref.h"
#include "records/answer.h"
#include "records/input.h"
#include "records/native_table.h"

namespace pelmora::records {

// A Native result decoded, with what the records need of it.
struct Decoded {
  NativeTable table;
  Columns names;
  std::vector<bool> is_text;
};

// nullopt for a column type not decoded here, or `fixed_names` (used in
// place of the result's own) of another count than the columns. A result
// without rows gives rows 0 before any check of the columns. Truncated or
// malformed bytes raise ValueError.
std::optional<Decoded> decode(NativeAnswer& answer, const std::vector<std::string>& text_columns,
                              py::handle fixed_names, const ZoneOf& zone_of);

// Column c of the records: its values by the rules of its inferred type.
// Columns are made one after the other, so the first failing cell, column by
// column, names the error of the rows and of their table alike.
std::vector<py::object> record_column(const Decoded& decoded, size_t c);

// The records of a Native result (nullopt where decode declines).
std::optional<py::list> native_records(NativeAnswer& answer, const std::vector<std::string>& text_columns,
                                       py::handle fixed_names, const ZoneOf& zone_of);

}  // namespace pelmora::records
