/*
 * Joins the command-line words into one text and forms the picture's and the program's path from
 * it by plain appending.
 */
#include "convert/paths.h"

namespace vemo {

std::string joinArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    // An empty word adds no text but keeps its separating space.
    text.append(argv[i]);
  }
  return text;
}

std::string baseNameOf(std::string_view argumentText) {
  // Keeps size() - 1 below from wrapping round at zero.
  if (argumentText.empty()) return {};
  // The last "." before the last character.
  const std::size_t dot = argumentText.substr(0, argumentText.size() - 1).rfind('.');
  return std::string(dot == std::string_view::npos ? argumentText : argumentText.substr(0, dot));
}

RunPaths formPaths(std::string_view argumentText, const Settings& settings) {
  RunPaths paths;
  paths.imagePath.append(settings.sourceFolder).append(argumentText);
  paths.outputPath.append(settings.destinationFolder).append(baseNameOf(argumentText)).append(".nc");
  return paths;
}

}  // namespace vemo
