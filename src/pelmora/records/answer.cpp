#include "records/answer.h"

#include <array>
#include <cstring>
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

// Bytes grown in place (realloc) as the decompressed chunks come in, so the
// answer is never held twice.
class GrowingBytes {
 public:
  void append(const char* at, Py_ssize_t n) {
    if (n == 0) return;
    if (size_ + n > capacity_) {
      Py_ssize_t want = capacity_ == 0 ? n : capacity_;
      while (want < size_ + n) want *= 2;
      resize(want);
    }
    std::memcpy(PyBytes_AS_STRING(bytes_) + size_, at, static_cast<size_t>(n));
    size_ += n;
  }
  void append(py::handle chunk) {
    char* at = nullptr;
    Py_ssize_t n = 0;
    if (PyBytes_AsStringAndSize(chunk.ptr(), &at, &n) < 0) throw_pending();
    append(at, n);
  }
  py::object take() {
    resize(size_);
    return stolen(std::exchange(bytes_, nullptr));
  }
  ~GrowingBytes() { Py_XDECREF(bytes_); }

 private:
  void resize(Py_ssize_t n) {
    if (bytes_ == nullptr) {
      bytes_ = PyBytes_FromStringAndSize(nullptr, n);
      if (bytes_ == nullptr) throw_pending();
    } else if (_PyBytes_Resize(&bytes_, n) < 0) {
      throw_pending();  // the old object is already freed and bytes_ null
    }
    capacity_ = n;
  }
  PyObject* bytes_ = nullptr;
  Py_ssize_t size_ = 0, capacity_ = 0;
};

// Decompresses an answer chunk by chunk; a body of several frames or members
// one after the other is read to its end.
class Decoder {
 public:
  explicit Decoder(py::object factory) : factory_(std::move(factory)) {}
  void feed(py::handle chunk, GrowingBytes& out) {
    py::object data = borrowed(chunk.ptr());
    // unused_data is None (lz4) or empty when a frame ends with the chunk
    while (PyBytes_Check(data.ptr()) && PyBytes_GET_SIZE(data.ptr()) > 0) {
      if (!current_) current_ = factory_();
      out.append(current_.attr("decompress")(data));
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

// The streamed response read to its end (closed, not reused, on any error).
py::object read_stream(py::handle response, std::string_view encoding) {
  py::object factory;
  if (!encoding.empty() && encoding != "identity") {
    factory = factory_of(encoding);
    if (!factory) raise(PyExc_ValueError, "The answer's Content-Encoding is not one the read asked for");
  }
  GrowingBytes out;
  Decoder decoder(factory);
  try {
    py::object chunks = response.attr("stream")(kChunk, py::arg("decode_content") = false);
    for (py::handle chunk : chunks) {
      if (!PyBytes_Check(chunk.ptr())) raise(PyExc_TypeError, "The answer's stream gave no bytes");
      if (factory) {
        decoder.feed(chunk, out);
      } else {
        out.append(chunk);
      }
    }
    if (decoder.cut()) raise(PyExc_ValueError, "The compressed answer ends inside a frame");
  } catch (...) {
    if (py::object close = optional_attr(response, "close")) close();
    throw;
  }
  if (py::object release = optional_attr(response, "release_conn")) release();
  return out.take();
}

}  // namespace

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
    return {std::move(data), revision >= kBlockInfoRevision};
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
  return {read_stream(response, encoding), revision >= kBlockInfoRevision};
}

}  // namespace pelmora::records
