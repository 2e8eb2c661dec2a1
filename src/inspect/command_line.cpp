/*
 * Turns the arguments into a Request in one pass from left to right, throwing UsageError at the
 * first one that cannot be followed. Options that take a value get it from valueOf, which may step
 * the loop's index past a separate argument, and the text is checked before it is stored. What
 * depends on the whole line, such as the number of names, is checked after the loop. A repeated
 * option keeps its last value.
 */
#include "inspect/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace vemo::inspect {
namespace {

double positiveValue(std::string_view option, std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops early at text such as 300mm and also reads inf and nan, so both the end and
  // the value are tested; !(value > 0) holds for nan as well.
  if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || !std::isfinite(value))
    throw UsageError(std::string(option) + " needs a positive number, not \"" + std::string(text) + "\"");
  return value;
}

// The value of an option given as "--name=value" or "--name value".
std::string_view valueOf(std::string_view option, std::string_view arg, int argc, const char* const* argv, int& i) {
  // For --accel=5 the name is 7 long and the value starts at 8; --accel= gives an empty text,
  // which the caller refuses.
  if (arg.size() > option.size()) return arg.substr(option.size() + 1);
  if (++i < argc) return argv[i];
  throw UsageError(std::string(option) + " needs a value");
}

std::string fileName(std::string_view option, std::string_view text) {
  if (text.empty()) throw UsageError(std::string(option) + " needs a file name");
  return std::string(text);
}

}  // namespace

Request parseCommandLine(int argc, const char* const* argv) {
  Request request;
  std::vector<std::string> names;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::string_view name = arg.substr(0, arg.find('='));
    if (optionsEnd || !arg.starts_with("-") || arg == "-") {
      names.emplace_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      // Returns at once, so the arguments after it are not checked.
      request.help = true;
      return request;
    } else if (arg == "--version") {
      request.version = true;
      return request;
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--frame") {
      request.frame = true;
    } else if (name == "--accel") {
      request.accelerationMmPerS2 = positiveValue(name, valueOf(name, arg, argc, argv, i));
    } else if (name == "--machine") {
      request.machine = fileName(name, valueOf(name, arg, argc, argv, i));
    } else if (name == "--offset-test") {
      request.offsetTest = fileName(name, valueOf(name, arg, argc, argv, i));
    } else if (name == "--rapid") {
      request.rapidMmPerMin = positiveValue(name, valueOf(name, arg, argc, argv, i));
    } else if (name == "--frame-power") {
      const std::string_view power = valueOf(name, arg, argc, argv, i);
      // The text takes the place of S0 in the frame's lines, where a line break would split a
      // command.
      if (power.empty() || power.find_first_of("\n\r") != std::string_view::npos)
        throw UsageError("--frame-power needs a text of one line");
      request.framePower = std::string(power);
      request.frame = true;
    } else {
      throw UsageError("unknown option " + std::string(arg));
    }
  }
  if (request.offsetTest) {
    if (!names.empty()) throw UsageError("--offset-test writes a test program and reads none");
    return request;
  }
  if (names.empty() || names.size() > 2) throw UsageError(names.empty() ? "no program named" : "too many names");
  request.program = names[0];
  if (names.size() == 2) request.image = names[1];
  return request;
}

}  // namespace vemo::inspect
