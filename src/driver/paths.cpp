/*
 * Joins the command line's words into one file name text and forms the picture's and the program's
 * paths from it.
 */
#include "driver/paths.h"

namespace vemo {

std::string joinArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    text.append(argv[i]);
  }
  return text;
}

// For an empty text the start position wraps round to the largest value, which the upper bound
// rejects. "a.b.png" gives "a.b"; a dot in last place is not looked at and stays.
std::string baseNameOf(std::string_view argumentText) {
  // Positions 1 to n - 1 are searched from the right for the dot.
  for (std::size_t position = argumentText.size() - 1; position > 0 && position < argumentText.size(); --position) {
    if (argumentText[position - 1] == '.') return std::string(argumentText.substr(0, position - 1));
  }
  return std::string(argumentText);
}

RunPaths formPaths(std::string_view argumentText, const Settings& settings) {
  RunPaths paths;
  paths.imagePath.append(settings.sourceFolder).append(argumentText);
  paths.outputPath.append(settings.destinationFolder).append(baseNameOf(argumentText)).append(".nc");
  return paths;
}

}  // namespace vemo
