#include "records/answer.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/python.h"

namespace pelmora::records {
namespace {

constexpr long kBlockInfoRevision = 51903;  // from here on a Native block opens with its block info
constexpr Py_ssize_t kChunk = 1 << 18;  // bytes asked of the socket at a time

// The answer encodings decoded here: a decompressor object of the module with
// decompress(data), eof and unused_data (zlib's interface); the first row of a
// name whose module imports serves it.
struct Codec {
  std::string_view name;
  const char* module;
  const char* factory;
  int wbits;  // zlib's window bits; 0: the factory takes no argument
};
constexpr std::array<Codec, 5> kCodecs{{
    {"lz4", "lz4.frame", "LZ4FrameDecompressor", 0},
    {"zstd", "compression.zstd", "ZstdDecompressor", 0},  // Python 3.14 on
    {"zstd", "backports.zstd", "ZstdDecompressor", 0},
    {"gzip", "zlib", "decompressobj", 16 + 15},
    {"deflate", "zlib", "decompressobj", 15},
}};

// The decompressor factory for `name`, or null where none is importable.
py::object factory_of(std::string_view name) {
  for (const Codec& codec : kCodecs) {
    if (codec.name != name) continue;
    py::object module = stolen(PyImport_ImportModule(codec.module));
    if (!module) {
      if (!PyErr_ExceptionMatches(PyExc_ImportError)) throw_pending();
      PyErr_Clear();
      continue;
    }
    py::object make = module.attr(codec.factory);
    if (codec.wbits == 0) return make;
    return py::cpp_function([make, wbits = codec.wbits]() { return make(wbits); });
  }
  return py::object();
}

// The client's negotiated encodings (its Accept-Encoding, in its order) that
// are decoded here; empty where the client reads answers uncompressed.
std::string accepted_encodings(py::handle client) {
  py::object negotiated = optional_attr(client, "compression");
  if (!negotiated || !PyUnicode_Check(negotiated.ptr())) return {};
  std::string out;
  for (py::handle item : negotiated.attr("split")(",")) {
    const std::string name = item.attr("strip")().cast<std::string>();
    if (name.empty() || !factory_of(name)) continue;
    if (!out.empty()) out += ',';
    out += name;
  }
  return out;
}

// The server has enable_http_compression on already (the client's view of
// its settings); otherwise the client sends it with each query.
bool server_compresses(py::handle client) {
  py::object settings = optional_attr(client, "server_settings");
  if (!settings || !PyDict_Check(settings.ptr())) return false;
  PyObject* found = PyDict_GetItemString(settings.ptr(), "enable_http_compression");  // borrowed
  if (found == nullptr) return false;
  py::object value = optional_attr(found, "value");
  return value && py::str(value).cast<std::string>() == "1";
}

// The bytes object's contents, alive as long as the object.
std::string_view bytes_view(py::handle bytes) {
  char* at = nullptr;
  Py_ssize_t n = 0;
  if (PyBytes_AsStringAndSize(bytes.ptr(), &at, &n) < 0) throw_pending();
  return {at, static_cast<size_t>(n)};
}

void append(py::handle bytes, std::string& out) { out.append(bytes_view(bytes)); }

// Decompresses an answer chunk by chunk; a body of several frames or members
// one after the other is read to its end.
class Decoder {
 public:
  explicit Decoder(py::object factory) : factory_(std::move(factory)) {}
  void feed(py::handle chunk, std::string& out) {
    py::object data = borrowed(chunk.ptr());
    // unused_data is None (lz4) or empty when a frame ends with the chunk
    while (PyBytes_Check(data.ptr()) && PyBytes_GET_SIZE(data.ptr()) > 0) {
      if (!current_) current_ = factory_();
      append(current_.attr("decompress")(data), out);
      if (!py::bool_(current_.attr("eof"))) return;
      data = current_.attr("unused_data");
      current_ = py::object();
    }
  }
  // The body ended inside a frame.
  bool cut() const { return static_cast<bool>(current_); }

 private:
  py::object factory_, current_;
};

// The response's chunks, decompressed, one per pull; read to its end, it is
// released, else closed.
class Stream {
 public:
  Stream(py::handle response, py::object factory)
      : response_(borrowed(response.ptr())), decoding_(static_cast<bool>(factory)), decoder_(std::move(factory)) {
    try {
      chunks_ = checked(PyObject_GetIter(response.attr("stream")(kChunk, py::arg("decode_content") = false).ptr()));
    } catch (py::error_already_set&) {
      close();
      throw;
    }
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (!done_) close();
  }

  bool next(std::string& into) {
    if (done_) return false;
    py::object chunk = stolen(PyIter_Next(chunks_.ptr()));
    if (!chunk) {
      if (PyErr_Occurred()) throw_pending();
      if (decoder_.cut()) raise(PyExc_ValueError, "The compressed answer ends inside a frame");
      done_ = true;
      if (py::object release = optional_attr(response_, "release_conn")) release();
      return false;
    }
    if (!PyBytes_Check(chunk.ptr())) raise(PyExc_TypeError, "The answer's stream gave no bytes");
    if (decoding_) {
      decoder_.feed(chunk, into);
    } else {
      append(chunk, into);
    }
    return true;
  }

 private:
  py::object response_, chunks_;
  bool decoding_;
  Decoder decoder_;
  bool done_ = false;

  void close() noexcept {
    try {
      if (py::object close = optional_attr(response_, "close")) close();
    } catch (py::error_already_set&) {
      // closing is a courtesy: the error that ended the read is the one to see
    }
  }
};

}  // namespace

NativeAnswer::NativeAnswer(py::object bytes, bool block_info) : bytes_(std::move(bytes)), block_info_(block_info) {
  reader_ = std::make_unique<NativeReader>(bytes_view(bytes_));
}

NativeAnswer::NativeAnswer(py::object response, py::object factory, bool block_info)
    : block_info_(block_info) {
  auto stream = std::make_shared<Stream>(response, std::move(factory));
  reader_ = std::make_unique<NativeReader>([stream](std::string& into) { return stream->next(into); });
}

NativeAnswer native_answer(py::handle client, const std::string& statement) {
  py::object raw_stream = optional_attr(client, "raw_stream");
  py::object raw_query = raw_stream ? py::object() : optional_attr(client, "raw_query");
  if (!raw_stream && !raw_query) return {};
  // The protocol revision the client settled on: the query path gets columns' zones in their
  // types from 54337 on (and blocks with their block info), so the Native read asks for the same.
  long revision = 0;
  if (py::object version = optional_attr(client, "protocol_version"); version && PyLong_CheckExact(version.ptr())) {
    revision = PyLong_AsLong(version.ptr());
    if (revision == -1 && PyErr_Occurred()) throw_pending();
  }
  py::dict settings;
  if (revision > 0) settings["client_protocol_version"] = revision;
  if (raw_query) {
    py::object data = revision > 0 ? raw_query(statement, py::arg("fmt") = "Native", py::arg("settings") = settings)
                                   : raw_query(statement, py::arg("fmt") = "Native");
    // A substituted client may answer anything: only bytes are Native data.
    if (!PyBytes_Check(data.ptr())) return {};
    return NativeAnswer(std::move(data), revision >= kBlockInfoRevision);
  }
  py::dict headers;
  const std::string encodings = accepted_encodings(client);
  if (!encodings.empty()) {
    headers["Accept-Encoding"] = encodings;
    if (!server_compresses(client)) settings["enable_http_compression"] = "1";
  }
  py::object response = raw_stream(statement, py::arg("settings") = settings, py::arg("fmt") = "Native",
                                   py::arg("transport_settings") = headers);
  py::object header = response.attr("headers").attr("get")("Content-Encoding", "");
  const std::string encoding = header.cast<std::string>();
  py::object factory;
  if (!encoding.empty() && encoding != "identity") {
    factory = factory_of(encoding);
    if (!factory) {
      if (py::object close = optional_attr(response, "close")) close();
      raise(PyExc_ValueError, "The answer's Content-Encoding is not one the read asked for");
    }
  }
  return NativeAnswer(std::move(response), std::move(factory), revision >= kBlockInfoRevision);
}

}  // namespace pelmora::records
