#include "base/line_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

#include "base/run_error.h"

namespace {
struct IteratorClose {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

/// The calling thread's line break iterator of the root locale, made on its first use.
UBreakIterator* lineIterator() {
  thread_local const std::unique_ptr<UBreakIterator, IteratorClose> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* made = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    if (U_FAILURE(status)) raiseError(errors::outOfMemory);
    return std::unique_ptr<UBreakIterator, IteratorClose>(made);
  }();
  return iterator.get();
}

/// `text` set into the calling thread's iterator, read in place: its offsets are byte
/// offsets of `text`.
class IteratorOnText {
 public:
  explicit IteratorOnText(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&utext_, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(lineIterator(), &utext_, &status);
    if (U_FAILURE(status)) raiseError(errors::outOfMemory);
  }
  ~IteratorOnText() { utext_close(&utext_); }
  IteratorOnText(const IteratorOnText&) = delete;
  IteratorOnText& operator=(const IteratorOnText&) = delete;
  UBreakIterator* get() const { return lineIterator(); }

 private:
  UText utext_ = UTEXT_INITIALIZER;
};
}  // namespace

namespace line_breaks {
std::size_t lastOpportunity(std::string_view text, std::size_t from, std::size_t to) {
  if (to >= text.size()) return text.size();  // a text may always end
  const IteratorOnText on(text);
  const auto at = static_cast<int32_t>(to);
  // Asked at `to` itself first: an offset inside a character would be taken back to its start.
  const int32_t last = ubrk_isBoundary(on.get(), at) != 0 ? at : ubrk_preceding(on.get(), at);
  if (last == UBRK_DONE || static_cast<std::size_t>(last) < from) return std::string::npos;
  return static_cast<std::size_t>(last);
}

std::vector<std::size_t> opportunities(std::string_view text) {
  std::vector<std::size_t> found;
  if (text.empty()) return found;
  const IteratorOnText on(text);
  ubrk_first(on.get());
  for (int32_t at = ubrk_next(on.get()); at != UBRK_DONE; at = ubrk_next(on.get())) {
    found.push_back(static_cast<std::size_t>(at));
  }
  return found;
}
}  // namespace line_breaks
