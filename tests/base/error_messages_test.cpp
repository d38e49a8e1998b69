#include "base/error_messages.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The messages a run shows most, on its screens and in its reports: a source or a name that
// is wrong, a file in use, a full disk, a printer that is not there, a value out of range.
TEST(ErrorMessages, TheErrorsARunMeetsGiveTheirText) {
  const std::pair<int, const char*> cases[] = {
      {5, "Illegal function call"},  {6, "Overflow"},
      {53, "File not found"},        {55, "File already open"},
      {61, "Disk full"},             {64, "Bad file name"},
      {68, "Device unavailable"},    {75, "Path/File access error"},
      {76, "Path not found"},
  };
  for (const auto& [number, message] : cases) {
    EXPECT_EQ(errorMessage(ErrorNumber{number}), message) << number;
  }
}

// Numbers without a text: beside numbers that have one, past the last, and out of range.
TEST(ErrorMessages, NumbersWithoutATextAreUnprintable) {
  for (const int number :
       {0, 1, 8, 12, 15, 17, 18, 21, 26, 28, 38, 41, 49, 60, 65, 66, 77, 100, 255, 256, -1}) {
    EXPECT_EQ(errorMessage(ErrorNumber{number}), "Unprintable error") << number;
  }
}

}  // namespace
