// dxfcollapse: the Collapse command from a shell or a script.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/console_window.h"
#include "conversion/collapse_command.h"
#include "conversion/errors.h"
#include "conversion/file_names.h"

namespace vantrel::cli {
namespace {

// Exit statuses; a batch ends with the highest one it met.
enum ExitStatus { kDone = 0, kRefused = 1, kUsage = 2, kFailed = 3 };

constexpr char kUsageLine[] =
    "Usage: dxfcollapse [OPTION]... INPUT OUTPUT\n"
    "  or:  dxfcollapse [OPTION]... --batch FILE...\n";

constexpr char kHelp[] =
    "Flatten ASCII DXF drawings: every Z coordinate, elevation and thickness becomes 0.0 and\n"
    "every extrusion direction 0,0,1; nothing else in the file changes.\n"
    "\n"
    "  -b, --batch    collapse each FILE into \"FILE Collapsed.dxf\" (extension replaced)\n"
    "  -v, --verbose  print every status text on a line of its own\n"
    "  -q, --quiet    print errors only\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "      --         end of options: later arguments are file names\n"
    "\n"
    "The output file must not exist: no file is ever replaced. Status texts and errors go to\n"
    "standard error; on a terminal the status line rewrites itself.\n"
    "\n"
    "Exit status: 0 finished; 1 refused (a name missing, both names the same, the input missing\n"
    "or the output existing); 2 wrong arguments; 3 failed (a file could not be read or written,\n"
    "or the drawing ends with a group code that has no value).\n";

struct Options {
  Verbosity verbosity = Verbosity::kNormal;
  bool batch = false;
  std::vector<std::string> files;
};

int Usage(const char* problem) {
  std::fprintf(stderr, "dxfcollapse: %s\n%sTry 'dxfcollapse --help' for more information.\n",
               problem, kUsageLine);
  return kUsage;
}

ExitStatus Collapse(const std::string& input, const std::string& output, const Options& options,
                    bool name_errors) {
  ConsoleWindow window(input, output, options.verbosity, stderr,
                       name_errors ? "dxfcollapse: " + input + ":" : "");
  try {
    return RunCollapseCommand(window) == CommandOutcome::kFinished ? kDone : kRefused;
  } catch (const Exception& failure) {
    window.PrintError(ErrorDisplayText(failure.Message()));
  } catch (const std::exception& failure) {
    window.PrintError(ErrorDisplayText(failure.what()));
  }
  return kFailed;
}

int Run(const std::vector<std::string>& args) {
  Options options;
  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      std::printf("%s\n%s", kUsageLine, kHelp);
      return kDone;
    } else if (arg == "--version") {
      std::printf("dxfcollapse (Vantrel Program) %s\n", VANTREL_VERSION);
      return kDone;
    } else if (arg == "-v" || arg == "--verbose") {
      options.verbosity = Verbosity::kVerbose;
    } else if (arg == "-q" || arg == "--quiet") {
      options.verbosity = Verbosity::kQuiet;
    } else if (arg == "-b" || arg == "--batch") {
      options.batch = true;
    } else {
      return Usage(("unknown option '" + std::string(arg) + "'").c_str());
    }
  }

  if (!options.batch) {
    if (options.files.size() != 2) return Usage("expected an input and an output file name");
    return Collapse(options.files[0], options.files[1], options, false);
  }
  if (options.files.empty()) return Usage("--batch needs at least one file name");
  int worst = kDone;
  for (const std::string& input : options.files) {
    worst = std::max<int>(worst, Collapse(input, CollapsedFileName(input), options, true));
  }
  return worst;
}

}  // namespace
}  // namespace vantrel::cli

int main(int argc, char** argv) {
  // File names compare case-blind in the user's own locale.
  vantrel::cli::PrepareConsole();
  return vantrel::cli::Run(vantrel::cli::ProgramArguments(argc, argv));
}
