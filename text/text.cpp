/*
 * Holds a byte string whose length is checked before each change, so that growth past the limit
 * raises an error with the old bytes intact. Positions count from 1, which leaves 0 free to mean
 * not found.
 */
#include "text/text.h"

#include <algorithm>
#include <cstring>

#include "failure/run_error.h"

namespace {
void checkLength(std::size_t length) {
  if (length > Text::maxLength) raiseError(errors::illegalFunctionCall);
}
}  // namespace

Text::Text(std::string_view bytes) {
  checkLength(bytes.size());
  bytes_.assign(bytes);
}

Text Text::spaces(int count) {
  if (count < 0) raiseError(errors::illegalFunctionCall);
  checkLength(static_cast<std::size_t>(count));
  Text text;
  text.bytes_.assign(static_cast<std::size_t>(count), ' ');
  return text;
}

Text& Text::assign(std::string_view bytes) {
  checkLength(bytes.size());
  bytes_.assign(bytes);
  return *this;
}

Text& Text::append(std::string_view more) {
  checkLength(bytes_.size() + more.size());
  bytes_.append(more);
  return *this;
}

Text& Text::push(unsigned char byte) {
  checkLength(bytes_.size() + 1);
  bytes_.push_back(static_cast<char>(byte));
  return *this;
}

// A count past the end is cut: from ABCDE, start 4 and count 10 give DE. A start outside the text
// gives an empty one.
Text Text::mid(std::size_t start, std::size_t count) const {
  if (start < 1 || start > bytes_.size()) return Text();
  return Text(view().substr(start - 1, count));
}

std::size_t Text::find(unsigned char byte, std::size_t start) const {
  if (start < 1 || start > bytes_.size()) return 0;
  const auto at = bytes_.find(static_cast<char>(byte), start - 1);
  return at == std::string::npos ? 0 : at + 1;
}

// memcmp compares bytes as unsigned, so those above 127 follow ASCII; when the common part is
// equal, the shorter text comes first, as AB before ABC.
bool operator<(const Text& a, const Text& b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int order = std::memcmp(a.view().data(), b.view().data(), common);
  return order != 0 ? order < 0 : a.size() < b.size();
}

Text operator+(const Text& a, const Text& b) {
  Text joined = a;
  joined.append(b);
  return joined;
}
