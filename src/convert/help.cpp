/*
 * Answers a lone help or version word with the text to print, and gives nothing for other command
 * lines, which leaves the run to convert. The caller prints the text and returns status 0.
 */
#include "convert/help.h"

#include <sys/stat.h>

#include <string_view>

namespace vemo {
namespace {

constexpr std::string_view kUsage =
    "usage: vemo IMAGE\n"
    "       vemo --help | --version\n"
    "\n"
    "Converts the copper artwork of a circuit board, a picture in any format the\n"
    "image library reads (PNG, BMP, TIFF, JPEG, ...), into a G-code program for\n"
    "laser engraving: IMAGE with the extension .nc, in the output folder.\n"
    "\n"
    "The settings are the nine values of Vemo.cfg in the working folder (image\n"
    "folder, output folder, resolution, overscan, X and Y compensation, laser\n"
    "mode, power and speed commands); the options of VemoOptions.cfg there, when\n"
    "it is there, shorten the job (sweep, direction, skip blank) or mirror,\n"
    "invert or repeat it. vemo(1) tells them all; vemo-inspect(1) checks a\n"
    "program against its artwork.\n"
    "\n"
    "Exit status 0 when the program is written; 1 when a problem of the\n"
    "settings, the options or the picture stops the run (standard error names\n"
    "the file and the cause); vemo(1) lists the others.\n";

}  // namespace

std::optional<std::string> helpAskedFor(int argc, const char* const* argv) {
  // Just one word counts: "vemo --help top.png" has an argc of 3 and is taken as the picture
  // "--help top.png".
  if (argc != 2) return std::nullopt;
  const std::string_view word = argv[1];
  const bool help = word == "--help" || word == "-h";
  const bool version = word == "--version" || word == "-V";
  if (!help && !version) return std::nullopt;
  struct stat info;
  // lstat does not follow links, so even a link that leads nowhere counts as a file of that name.
  if (::lstat(argv[1], &info) == 0) return std::nullopt;  // a picture of that name is converted
  // VEMO_VERSION has to be a string literal, because it is joined to its neighbours at compile
  // time.
  return help ? std::string(kUsage) : std::string("vemo " VEMO_VERSION "\n");
}

}  // namespace vemo
