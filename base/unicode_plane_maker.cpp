// Run while the program is built: writes the C++ source of unicode_plane::entries, each entry
// as unicode_plane::entryFromLibrary works it out, and of unicode_plane::narrowLeads and
// unicode_plane::wideLeads.
//
// Usage: unicode_plane_maker OUTPUT

#include <cstdio>

#include "base/unicode_plane.h"

// Ends with 2 on a wrong call and 1 when the output cannot be opened or closed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // The output includes the header because its extern declarations give these const definitions
  // external linkage; without them a const would stay private to its own file.
  std::fputs(
      "// Made by unicode_plane_maker when the program was built.\n"
      "#include \"base/unicode_plane.h\"\n\n"
      "const std::array<std::uint8_t, 0x10000> unicode_plane::entries = {\n",
      out);
  constexpr char32_t perLine = 32;
  for (char32_t c = 0; c < 0x10000; ++c) {
    // Code point 0 opens a row with the indent and 31 ends it; 0x10000 is a multiple of 32, so the
    // last row is ended too.
    std::fprintf(out, "%s%u,%s", c % perLine == 0 ? "    " : "",
                 unsigned{unicode_plane::entryFromLibrary(c)},
                 c % perLine == perLine - 1 ? "\n" : "");
  }
  std::fputs("};\n", out);
  std::fprintf(out, "\nconst std::uint32_t unicode_plane::narrowLeads = 0x%08X;\n",
               unsigned{unicode_plane::narrowLeadsFromLibrary()});
  std::fputs("\nconst std::array<std::uint8_t, 16> unicode_plane::wideLeads = {", out);
  for (const std::uint8_t lead : unicode_plane::wideLeadsFromLibrary()) {
    std::fprintf(out, " 0x%02X,", unsigned{lead});
  }
  std::fputs(" };\n", out);
  // Closing writes out what is still buffered, so a full disk may show only here.
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
