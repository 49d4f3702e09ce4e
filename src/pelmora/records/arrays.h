// Table arrays made straight from decoded columns: numbers into numpy
// arrays, texts and day texts into the arrays pandas' string dtype holds,
// with no Python value per cell where the dtype holds none.
#pragma once
#include "core/py_ref.h"
#include "records/column.h"

namespace pelmora::records {

// Which values a table holds: the query's own, or the records' (floats as
// the records' JSON renders them, non-finite ones missing; days as epoch
// milliseconds, or as their text in a text column).
enum class CellValues : uint8_t { Query, Records };

// pandas' dtype for texts when it is Arrow-backed; None otherwise.
py::object arrow_text_dtype();

// The array pandas would make of the column's values: int64 (uint64 for a
// UInt64 column above int64), float64, texts in pandas' text dtype (asked
// once, into `text_dtype`). Null where the values are made one by one
// instead: NULLs, types without such a form, texts that are not UTF-8, days
// outside the range their form holds, and numbers of a text column. The
// column's bytes may be taken.
py::object straight_array(DecodedColumn& column, CellValues values, bool text_column, py::object& text_dtype);

}  // namespace pelmora::records
