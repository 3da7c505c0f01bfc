// dxfcollapse: the Collapse command from a shell or a script.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/console_window.h"
#include "cli/report_text.h"
#include "conversion/collapse_command.h"
#include "conversion/errors.h"
#include "conversion/files/file_names.h"
#include "conversion/files/new_file.h"
#include "conversion/shapes/collapse_report.h"

namespace vantrel::cli {
namespace {

// Exit statuses; a batch ends with the most serious one it met (see Worse).
enum ExitStatus { kDone = 0, kRefused = 1, kUsage = 2, kFailed = 3, kShapesChanged = 4 };

// Whether |a| is more serious than |b|: a failure, then a refusal, then changed shapes.
bool Worse(int a, int b) {
  auto rank = [](int status) {
    return status == kShapesChanged ? 1 : status == kDone ? 0 : 1 + status;
  };
  return rank(a) > rank(b);
}

constexpr char kUsageLine[] =
    "Usage: dxfcollapse [OPTION]... INPUT OUTPUT\n"
    "  or:  dxfcollapse [OPTION]... --batch FILE...\n";

constexpr char kHelp[] =
    "Flatten DXF drawings, ASCII or binary: every Z coordinate, elevation and thickness becomes\n"
    "0.0 and every extrusion direction 0,0,1, except that entities drawn with extrusion 0,0,-1\n"
    "(mirrored) are rewritten so that they stay where their plan view was: their X coordinates,\n"
    "bulges, angles and mirror flags; and entities drawn in tilted planes are projected onto\n"
    "the plan (a tilted CIRCLE becomes the ELLIPSE it looks like from above). Every line of the\n"
    "output ends in CR LF.\n"
    "\n"
    "  -b, --batch          collapse each FILE into \"FILE Collapsed.dxf\" (its extension\n"
    "                       replaced); a FILE whose name already ends in \" Collapsed.dxf\" is\n"
    "                       skipped\n"
    "      --plain          the plain rule alone: every extrusion becomes 0,0,1, so mirrored\n"
    "                       entities move to their mirror image across the Y axis\n"
    "      --keep-shapes    keep mirrored and tilted entities where they were (the default); of\n"
    "                       --plain and --keep-shapes the last one given counts\n"
    "      --arcs           projected curves become lines, arcs and polylines of arcs (within\n"
    "                       1e-6 of their size), as R12 drawings always get them, for cutters\n"
    "                       and programs that read nothing else\n"
    "      --report[=FILE]  after each drawing, print how many Z, elevation, thickness and\n"
    "                       extrusion values were rewritten and changed, and the entities whose\n"
    "                       extrusion was not 0,0,1 (the first 20); with FILE, also write all of\n"
    "                       it as JSON to FILE, which must not exist\n"
    "  -v, --verbose        name each file as it starts and what it wrote\n"
    "  -q, --quiet          print refusals and failures only (and the report, if asked for)\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and the licence, and exit\n"
    "      --               end of options: later arguments are file names\n"
    "\n"
    "Long options may be abbreviated, short ones combined (-bv). No file is ever replaced: the\n"
    "output must not exist, and it appears only when complete. INPUT may be a pipe or a device;\n"
    "a FIFO that no program opens for writing within two seconds is a failure. Messages go to\n"
    "standard error; on a terminal a status line shows the progress.\n"
    "\n"
    "Exit status:\n"
    "  0  finished (with --batch: every FILE collapsed or skipped)\n"
    "  1  refused: a file name empty, both names the same file, the input missing or a\n"
    "     folder, the output existing, or the --report FILE existing, naming a drawing of\n"
    "     the run or impossible to create; nothing was written\n"
    "  2  wrong arguments\n"
    "  3  failed: a file could not be read or written, the input changed meanwhile, a binary\n"
    "     drawing is damaged, or the drawing ends with a group code that has no value line;\n"
    "     nothing was written\n"
    "  4  collapsed, but some entities could not keep their shapes (not with --plain):\n"
    "     the report says which and why (a text whose slant would pass 85 degrees, a\n"
    "     mirrored MTEXT, ...)\n"
    "With --batch, the most serious status any FILE met: 3, then 1, then 4, then 0.\n"
    "\n"
    "Report bugs to the Vantrel issue tracker.\n";

constexpr char kVersion[] = "dxfcollapse (Vantrel Program) " VANTREL_VERSION
                            "\n"
                            "Copyright (C) 2026 the Vantrel developers.\n"
                            "License MIT: <https://opensource.org/licenses/MIT>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::string_view kCollapsedSuffix = " Collapsed.dxf";

// How many entities off the plane the report on standard error names.
constexpr std::size_t kListedEntities = 20;

struct Options {
  Verbosity verbosity = Verbosity::kNormal;
  bool batch = false;
  bool keep_shapes = true;  // --plain turns it off
  bool arcs_only = false;
  bool report = false;
  std::string report_file;  // empty: the report goes to standard error only
  std::vector<std::string> files;
};

// What the tool did to each drawing, for the JSON report.
std::vector<DrawingReport> drawing_reports;

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "dxfcollapse: %s\n", problem.c_str());
  std::fprintf(stderr, "%sTry 'dxfcollapse --help' for more information.\n", kUsageLine);
  return kUsage;
}

// Returns why the tool will not collapse |input| into |output|, or nothing when it may start.
// Names are compared as they are (two names differing in case are two files here); two
// different names that lead to the same file are caught by the file's identity.
std::optional<std::string> Refusal(const std::string& input, const std::string& output) {
  if (input.empty()) return "empty input file name; nothing collapsed";
  if (output.empty()) return input + ": empty output file name; nothing collapsed";
  if (input == output) return output + ": names both the input and the output; not collapsed";
  NameInfo in = LookUpName(input, true);
  if (!in.found) return input + ": " + SystemErrorText(in.error) + "; not collapsed";
  NameInfo out = LookUpName(output, true);
  if (out.found && in.identity_known && out.identity_known && out.device == in.device &&
      out.file == in.file) {
    return output + ": is the input file " + input + " under another name; not overwritten";
  }
  if (in.folder) return input + ": " + SystemErrorText(kIsAFolderError) + "; not collapsed";
  // Any entry counts, a folder or a dangling symbolic link too: nothing is written over it.
  if (LookUpName(output, false).found) return output + ": exists; not overwritten";
  return std::nullopt;
}

bool HasCollapsedName(std::string_view file_name) {
  if (file_name.size() < kCollapsedSuffix.size()) return false;
  std::string_view tail = file_name.substr(file_name.size() - kCollapsedSuffix.size());
  return std::equal(tail.begin(), tail.end(), kCollapsedSuffix.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  });
}

// Tells what the collapse of |input| did: the report when asked for, and the entities whose shape
// changed although shapes were to be kept.
void SayReport(ConsoleWindow& window, const std::string& input, const CollapseReport& report,
               const Options& options) {
  if (options.report) {
    std::vector<std::string> lines = ReportLines(input, report, kListedEntities);
    window.Say(lines.front());
    for (std::size_t i = 1; i < lines.size(); ++i) std::fprintf(stderr, "%s\n", lines[i].c_str());
  } else if (report.NotKept() > 0 && options.verbosity != Verbosity::kQuiet) {
    const std::int64_t not_kept = report.NotKept();
    window.Say(input + ": " + std::to_string(not_kept) +
               (not_kept == 1 ? " entity could not keep its shape"
                              : " entities could not keep their shapes") +
               "; --report lists them");
  }
}

ExitStatus Collapse(const std::string& input, const std::string& output, const Options& options) {
  bool live = options.verbosity == Verbosity::kNormal && IsCapableTerminal(stderr);
  ConsoleWindow window(input, live, stderr);
  DrawingReport& drawing = drawing_reports.emplace_back();
  drawing.input = input;
  drawing.output = output;
  drawing.exit_status = kRefused;
  if (std::optional<std::string> refusal = Refusal(input, output)) {
    window.Say(*refusal);
    return kRefused;
  }
  if (options.verbosity == Verbosity::kVerbose) window.Say(input + ": collapsing into " + output);
  ShapeOptions shapes;
  shapes.keep_shapes = options.keep_shapes;
  shapes.arcs_only = options.arcs_only;
  if (options.keep_shapes || options.report) shapes.report = &drawing.report;
  // Standard error shows 20 entities; only the JSON file lists them all.
  if (options.report_file.empty()) drawing.report.list_at_most = kListedEntities;
  try {
    RunCollapseStages(window, input, output, shapes);
  } catch (...) {
    window.Say(FailureText(std::current_exception(), FailureVoice::kCommandLine, input));
    drawing.exit_status = kFailed;
    return kFailed;
  }
  if (options.verbosity == Verbosity::kVerbose) {
    NameInfo written = LookUpName(output, true);
    std::string size = written.found ? " (" + std::to_string(written.size) + " bytes)" : "";
    window.Say(output + ": written" + size);
  }
  drawing.collapsed = true;
  if (shapes.report) SayReport(window, input, drawing.report, options);
  drawing.exit_status =
      options.keep_shapes && drawing.report.NotKept() > 0 ? kShapesChanged : kDone;
  return static_cast<ExitStatus>(drawing.exit_status);
}

// Writes the JSON report to |file|, prepared under |file_name| before anything was collapsed.
// Returns false after saying why it could not be written.
bool WriteJsonReport(NewFileWriter& file, const std::string& file_name) {
  try {
    WriteReportJson(drawing_reports,
                    [&file](std::string_view piece) { file.Write(piece.data(), piece.size()); });
    file.Commit();
    return true;
  } catch (...) {
    std::fprintf(
        stderr, "dxfcollapse: %s\n",
        FailureText(std::current_exception(), FailureVoice::kCommandLine, file_name).c_str());
    return false;
  }
}

int RunBatch(const Options& options) {
  int worst = kDone;
  int collapsed = 0;
  int skipped = 0;
  int refused = 0;
  int failed = 0;
  for (const std::string& input : options.files) {
    if (HasCollapsedName(input)) {
      if (options.verbosity != Verbosity::kQuiet) {
        std::fprintf(stderr, "dxfcollapse: %s: already a collapsed drawing's name; skipped\n",
                     input.c_str());
      }
      ++skipped;
      continue;
    }
    ExitStatus status = Collapse(input, CollapsedFileName(input), options);
    ++(status == kDone || status == kShapesChanged ? collapsed
       : status == kRefused                        ? refused
                                                   : failed);
    if (Worse(status, worst)) worst = status;
  }
  if (options.verbosity != Verbosity::kQuiet) {
    std::string summary = std::to_string(collapsed) + " collapsed, " + std::to_string(refused) +
                          " refused, " + std::to_string(failed) + " failed";
    if (skipped > 0) summary += ", " + std::to_string(skipped) + " skipped";
    std::fprintf(stderr, "dxfcollapse: %s\n", summary.c_str());
  }
  return worst;
}

// What is wrong with the option that getopt_long has just refused, in the words of GNU tools.
// A long option has been passed over by then (it is argv[optind - 1]); getopt_long leaves in
// optopt the letter of an unknown short option, the value of a long option given an argument it
// does not take, and 0 for a long option it cannot name.
std::string OptionProblem(char** argv, const option* long_options) {
  const int letter = ::optopt;
  if (letter != 0) {
    for (const option* o = long_options; o->name; ++o) {
      if (o->val == letter) {
        return std::string("option '--") + o->name + "' doesn't allow an argument";
      }
    }
    return std::string("invalid option -- '") + static_cast<char>(letter) + "'";
  }
  const std::string given = argv[::optind - 1];
  const std::string name = given.substr(0, given.find('='));
  std::string matches;
  for (const option* o = long_options; o->name; ++o) {
    if (name.size() > 2 && std::string_view(o->name).starts_with(name.substr(2))) {
      matches += std::string(" '--") + o->name + "'";
    }
  }
  if (matches.find(" '", 1) != std::string::npos) {
    return "option '" + name + "' is ambiguous; possibilities:" + matches;
  }
  return "unrecognized option '" + name + "'";
}

int Run(int argc, char** argv) {
  enum { kVersionOption = 256, kKeepShapesOption, kPlainOption, kReportOption, kArcsOption };
  static const option kLongOptions[] = {{"arcs", no_argument, nullptr, kArcsOption},
                                        {"batch", no_argument, nullptr, 'b'},
                                        {"keep-shapes", no_argument, nullptr, kKeepShapesOption},
                                        {"plain", no_argument, nullptr, kPlainOption},
                                        {"report", optional_argument, nullptr, kReportOption},
                                        {"verbose", no_argument, nullptr, 'v'},
                                        {"quiet", no_argument, nullptr, 'q'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, kVersionOption},
                                        {nullptr, 0, nullptr, 0}};
  // getopt_long's own messages would name the program by the path it was started from (on
  // Windows, the executable's full path in the system's code page): the tool words them itself.
  ::opterr = 0;
  Options options;
  for (int option; (option = ::getopt_long(argc, argv, "bvqh", kLongOptions, nullptr)) != -1;) {
    switch (option) {
      case 'b':
        options.batch = true;
        break;
      case 'v':
        options.verbosity = Verbosity::kVerbose;
        break;
      case 'q':
        options.verbosity = Verbosity::kQuiet;
        break;
      case 'h':
        std::printf("%s\n%s", kUsageLine, kHelp);
        return kDone;
      case kVersionOption:
        std::fputs(kVersion, stdout);
        return kDone;
      // The last of --keep-shapes and --plain counts, so that an alias or a script's own
      // options can be overridden on the command line.
      case kKeepShapesOption:
        options.keep_shapes = true;
        break;
      case kPlainOption:
        options.keep_shapes = false;
        break;
      case kArcsOption:
        options.arcs_only = true;
        break;
      case kReportOption:
        options.report = true;
        if (optarg) {
          if (*optarg == '\0') return Usage("--report= needs a file name");
          options.report_file = optarg;
        }
        break;
      default:
        return Usage(OptionProblem(argv, kLongOptions));
    }
  }
  options.files.assign(argv + optind, argv + argc);

  if (options.batch && options.files.empty()) {
    return Usage("--batch needs at least one file name");
  }
  if (!options.batch && options.files.size() != 2) {
    return Usage("expected an input and an output file name");
  }
  // The report's file is made (hidden until it is whole) before anything is collapsed, so that
  // a report that could not be written refuses the run instead of failing it at the end.
  std::optional<NewFileWriter> report;
  if (!options.report_file.empty()) {
    for (const std::string& file : options.files) {
      if (file == options.report_file ||
          (options.batch && CollapsedFileName(file) == options.report_file)) {
        std::fprintf(stderr, "dxfcollapse: %s: names a drawing of this run; not collapsed\n",
                     options.report_file.c_str());
        return kRefused;
      }
    }
    if (LookUpName(options.report_file, false).found) {
      std::fprintf(stderr, "dxfcollapse: %s: exists; not overwritten\n",
                   options.report_file.c_str());
      return kRefused;
    }
    try {
      report.emplace(options.report_file);
    } catch (...) {
      std::fprintf(
          stderr, "dxfcollapse: %s; not collapsed\n",
          FailureText(std::current_exception(), FailureVoice::kCommandLine, options.report_file)
              .c_str());
      return kRefused;
    }
  }
  int status =
      options.batch ? RunBatch(options) : Collapse(options.files[0], options.files[1], options);
  if (report && !WriteJsonReport(*report, options.report_file)) status = kFailed;
  return status;
}

}  // namespace
}  // namespace vantrel::cli

int main(int argc, char** argv) {
  // The system's reasons for failures come in the user's language.
  vantrel::cli::PrepareConsole();
  std::vector<std::string> arguments = vantrel::cli::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  int status = vantrel::cli::Run(static_cast<int>(arguments.size()), pointers.data());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("dxfcollapse: standard output");
    return vantrel::cli::kFailed;
  }
  return status;
}
