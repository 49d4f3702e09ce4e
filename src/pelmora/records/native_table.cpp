/*
 * Decodes a stream of Native blocks into one NativeTable. The first block fixes the column names,
 * parsed types and zone rules, and every later block must repeat the same names and type strings
 * exactly. Each block's column data is appended to the DecodedColumn made for it, so once the
 * reader is at its end the table holds whole columns. A type parse_native_type rejects, a
 * fixed_names count that differs, or a zone_of that declines makes the whole result nullopt, so
 * the caller can read the answer another way.
 */
#include "records/native_table.h"

#include <limits>

#include "records/temporal.h"

namespace pelmora::records {
namespace {

py::object utf8_name(std::string_view bytes) {
  return checked(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
}

// DateTime64 counts as a time column too, so both kinds can be given a zone rule.
bool is_time(const NativeType& type) {
  return type.base == NativeBase::DateTime || type.base == NativeBase::DateTime64;
}

// Block info: numbered fields (1: is_overflows, one byte; 2: bucket_num, four), ended by 0.
void skip_block_info(NativeReader& in) {
  for (uint64_t field = in.varint(); field != 0; field = in.varint()) {
    if (field == 1) {
      in.bytes(1);
    } else if (field == 2) {
      in.bytes(4);
    } else {
      // Any field number other than 1 or 2 stops decoding, since its length is not known.
      raise(PyExc_ValueError, "Native data: unknown block info field");
    }
  }
}

// A column as the first block declares it.
struct Declared {
  std::string name;  // as sent
  std::string type;
};

}  // namespace

std::optional<NativeTable> native_table(NativeReader& in, py::handle fixed_names, const ShowsZone& shows_zone,
                                        const ZoneOf& zone_of, bool block_info) {
  temporal_init();
  std::vector<Declared> columns;
  NativeTable table;
  bool first_block = true;

  while (!in.at_end()) {
    in.forget();  // the blocks before are decoded
    if (block_info) skip_block_info(in);
    const uint64_t width = in.varint();
    const uint64_t rows = in.varint();
    if (first_block) {
      // Each column takes at least the lengths of its name and type.
      if (width > std::numeric_limits<uint64_t>::max() / 2) raise(PyExc_ValueError, "Native data ends inside a block");
      // Every column declares at least two one-byte lengths, so a width of 1000 needs 2000 bytes
      // held before reserve is called; a bogus huge width raises ValueError instead of allocating.
      in.require(width * 2);
      if (fixed_names) {
        table.keys = checked(PySequence_Tuple(fixed_names.ptr()));
        // The fixed names must match the first block's column count exactly; three names for four
        // columns declines the whole table.
        if (static_cast<uint64_t>(PyTuple_GET_SIZE(table.keys.ptr())) != width) return std::nullopt;
      } else {
        table.keys = checked(PyTuple_New(static_cast<Py_ssize_t>(width)));
      }
      table.columns.reserve(static_cast<size_t>(width));
    } else if (width != columns.size()) {
      raise(PyExc_ValueError, "Native data: blocks differ in their columns");
    }
    for (uint64_t c = 0; c < width; ++c) {
      const std::string name(in.text());  // the next read may move the bytes
      const std::string_view type_name = in.text();
      if (first_block) {
        std::optional<NativeType> type = parse_native_type(type_name);
        if (!type) return std::nullopt;
        const auto at = static_cast<Py_ssize_t>(c);
        if (!fixed_names) PyTuple_SET_ITEM(table.keys.ptr(), at, utf8_name(name).release().ptr());
        // Left default for a non-time column or one whose zone is not shown, so its date-times are
        // read naive.
        TimeZoneRule zone;
        if (is_time(*type) && shows_zone(PyTuple_GET_ITEM(table.keys.ptr(), at))) {
          std::optional<TimeZoneRule> rule = zone_of(PyTuple_GET_ITEM(table.keys.ptr(), at), type->zone);
          if (!rule) return std::nullopt;
          zone = std::move(*rule);
        }
        table.columns.emplace_back(std::move(*type));
        table.zones.push_back(std::move(zone));
        columns.push_back(Declared{std::string(name), std::string(type_name)});
      } else if (name != columns[c].name || type_name != columns[c].type) {
        raise(PyExc_ValueError, "Native data: blocks differ in their columns");
      }
      // A block without rows carries no column data.
      if (rows != 0) table.columns[c].read(in, rows);
    }
    table.rows += static_cast<size_t>(rows);
    first_block = false;
  }
  // No blocks at all leave keys unset; an empty tuple keeps the result a table with no columns and
  // no rows.
  if (!table.keys) table.keys = checked(PyTuple_New(0));
  return table;
}

}  // namespace pelmora::records
