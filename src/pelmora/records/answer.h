// A statement's answer as Native bytes from a clickhouse-connect client:
// streamed and compressed as the client itself asks a server for a query
// (its negotiated encodings, enable_http_compression sent when the server
// does not have it on), decompressed chunk by chunk as it arrives; or, for a
// client without raw_stream, the bytes of its raw_query.
#pragma once
#include <string>
#include <string_view>

#include "core/py_ref.h"

namespace pelmora::records {

struct NativeAnswer {
  py::object data;  // bytes; null where the client cannot give them
  bool block_info = false;  // the blocks open with their block info
  explicit operator bool() const { return static_cast<bool>(data); }
  std::string_view view() const {
    return {PyBytes_AS_STRING(data.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(data.ptr()))};
  }
};

NativeAnswer native_answer(py::handle client, const std::string& statement);

}  // namespace pelmora::records
