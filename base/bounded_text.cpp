/*
 * Builds and changes Text contents, checking the resulting length before any bytes are stored or
 * swapped.
 */
#include "base/bounded_text.h"

#include "base/run_error.h"

namespace {
void checkLength(std::size_t length) {
  if (length > Text::maxLength) raiseError(errors::illegalFunctionCall);
}
}  // namespace

Text::Text(std::string_view bytes) {
  checkLength(bytes.size());
  bytes_.assign(bytes);
}

Text& Text::assign(std::string_view bytes) {
  checkLength(bytes.size());
  bytes_.assign(bytes);
  return *this;
}

Text& Text::exchange(std::string& bytes) {
  checkLength(bytes.size());
  bytes_.swap(bytes);
  return *this;
}

Text& Text::append(std::string_view more) {
  // The limit applies to the sum: 32,000 bytes plus 767 just fits, 768 raises the error.
  checkLength(bytes_.size() + more.size());
  bytes_.append(more);
  return *this;
}

Text operator+(const Text& a, const Text& b) {
  // Joins on a copy, so `a` stays unchanged.
  Text joined = a;
  joined.append(b);
  return joined;
}
