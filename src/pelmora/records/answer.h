// A statement's answer as Native bytes from a clickhouse-connect client:
// streamed and compressed as the client itself asks a server for a query
// (its negotiated encodings, enable_http_compression sent when the server
// does not have it on), decompressed chunk by chunk as the decoder asks for
// more; or, for a client without raw_stream, the bytes of its raw_query.
#pragma once
#include <memory>
#include <string>

#include "core/py_ref.h"
#include "records/native_reader.h"

namespace pelmora::records {

// A stream not read to its end is closed, not reused, when its reader goes.
class NativeAnswer {
 public:
  NativeAnswer() = default;  // none: the client cannot give the bytes
  NativeAnswer(py::object bytes, bool block_info);  // a whole answer's bytes
  NativeAnswer(py::object response, py::object factory, bool block_info);  // a streamed response

  explicit operator bool() const { return static_cast<bool>(reader_); }
  NativeReader& reader() { return *reader_; }
  bool block_info() const { return block_info_; }  // the blocks open with their block info

 private:
  py::object bytes_;
  std::unique_ptr<NativeReader> reader_;
  bool block_info_ = false;
};

NativeAnswer native_answer(py::handle client, const std::string& statement);

}  // namespace pelmora::records
