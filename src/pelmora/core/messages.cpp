/*
 * Builds a name-to-text table from the message list in messages.h and uses it to fill two kinds of
 * marker. filled() replaces <name> parts of a message with runtime values. with_messages()
 * replaces {kName} markers in a help text with a message or an upload limit. message_table() gives
 * Python the same names and texts for the tests.
 */
#include "core/messages.h"

#include <array>
#include <stdexcept>

#include "core/upload_rows.h"

namespace pelmora {

namespace {

struct NamedMessage {
  std::string_view name;
  std::string_view text;
};

// Each X-macro entry expands to {"kName", text}, so this table and the constants come from the
// same list.
#define PELMORA_MESSAGE_ENTRY(name, text) NamedMessage{#name, name},
constexpr std::array kMessages{PELMORA_MESSAGES(PELMORA_MESSAGE_ENTRY)};
#undef PELMORA_MESSAGE_ENTRY

struct NamedLimit {
  std::string_view name;
  std::size_t value;
};

// The upload limits a help text may name as {kName}.
constexpr std::array kLimits{NamedLimit{"kMaxUploadRows", kMaxUploadRows},
                             NamedLimit{"kMaxUploadBytes", kMaxUploadBytes}};

// Upload limits are searched before messages. An unknown name throws, so a help text with a
// misspelt marker fails during registration.
std::string message_named(std::string_view name) {
  for (const NamedLimit& l : kLimits)
    if (l.name == name) return std::to_string(l.value);
  for (const NamedMessage& m : kMessages)
    if (m.name == name) return std::string(m.text);
  throw std::logic_error("help text names no message: " + std::string(name));
}

bool marker_start(std::string_view text, size_t at) {
  // A marker is "{k" followed by a capital letter and needs at least three characters left, so
  // "{'code': 0" is copied as plain text.
  return at + 2 < text.size() && text[at] == '{' && text[at + 1] == 'k' && text[at + 2] >= 'A' && text[at + 2] <= 'Z';
}

}  // namespace

std::string filled(std::string_view message, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out;
  size_t at = 0;
  while (at < message.size()) {
    bool replaced = false;
    // Only names given in values are replaced. Example: "line_no: <n>" with {"n", "12"} gives
    // "line_no: 12", and a <col> with no value stays as it stands.
    if (message[at] == '<') {
      for (const auto& [name, value] : values) {
        if (message.compare(at + 1, name.size(), name) == 0 && message.size() > at + 1 + name.size() &&
            message[at + 1 + name.size()] == '>') {
          out += value;
          // Skips the name and both angle brackets; the inserted value is not scanned again.
          at += name.size() + 2;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += message[at++];
  }
  return out;
}

std::string with_messages(std::string_view help) {
  std::string out;
  size_t at = 0;
  while (at < help.size()) {
    const size_t close = marker_start(help, at) ? help.find('}', at) : std::string_view::npos;
    // With no closing brace, the '{' is copied as text and the scan moves on by one character.
    if (close == std::string_view::npos) {
      out += help[at++];
      continue;
    }
    out += message_named(help.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  return out;
}

py::dict message_table() {
  py::dict table;
  for (const NamedMessage& m : kMessages) table[py::str(m.name.data(), m.name.size())] = py::str(m.text.data(), m.text.size());
  for (const NamedLimit& l : kLimits) table[py::str(l.name.data(), l.name.size())] = py::str(std::to_string(l.value));
  return table;
}

}  // namespace pelmora
