// cfgmerge: runs the configuration merge on the files of one folder, for
// installer scripts. Quiet when all goes well; the exit status says what
// happened and a failure gets one line on stderr naming the file and cause.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "files/file_ops_filter.h"
#include "merge/merge.h"
#include "tools/cfgmerge_platform.h"

namespace {

constexpr int kRebuilt = 0;
constexpr int kNotRebuilt = 1;
constexpr int kUsageError = 2;

const char kUsage[] =
    "Usage: cfgmerge [--dry-run] [--backup] [DIR]\n"
    "Rebuild DIR/aircraft.cfg from its own lines ahead of the first line that\n"
    "begins with \"[General]\" (in any case, and { or } for either bracket),\n"
    "followed by the whole of DIR/core.cfg, with CR LF line ends. DIR defaults\n"
    "to the current directory. The new text is made in DIR/core_tmp.cfg and\n"
    "then replaces aircraft.cfg in one step, so aircraft.cfg always holds\n"
    "either its old text or the new one. Runs on one aircraft.cfg take turns;\n"
    "one that waits more than 10 s for another gives up.\n"
    "\n"
    "  --dry-run   change nothing; print what the merge would do\n"
    "  --backup    first keep the old aircraft.cfg as DIR/aircraft.cfg.bak\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  aircraft.cfg was rebuilt (with --dry-run: would be)\n"
    "  1  it was not; the reason is printed on stderr. When aircraft.cfg is\n"
    "     missing it is not created, and core_tmp.cfg keeps the core.cfg text\n"
    "  2  the command line was wrong\n"
    "Interrupted (Ctrl-C, a termination signal), it removes its temporary file,\n"
    "leaves aircraft.cfg as it was and ends as the interruption asked.\n";

struct Options {
  bool dryRun = false;
  bool backup = false;
  bool help = false;
  bool version = false;
  std::string folder;  // empty: the current directory
  bool folderGiven = false;
};

// Set by Ctrl-C or a termination request; every file operation then fails,
// so that the merge stops where it is and cleans up as after any failure.
std::atomic<bool> interrupted{false};

// Removing the temp and closing files are the clean-up, and go on.
class InterruptibleFileOps : public files::FileOpsFilter {
 public:
  using FileOpsFilter::FileOpsFilter;
  files::Status Check(const char* call) override {
    const bool cleanUp = std::strcmp(call, "Delete") == 0 || std::strcmp(call, "Close") == 0;
    return interrupted && !cleanUp ? files::Status::Failed("interrupted") : files::Status();
  }
};

// The text with control bytes written as escapes, so that a folder name
// holding a line break cannot split a line of the report.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

void Report(const std::string& message) {
  std::cerr << "cfgmerge: " << Printable(message) << std::endl;
}

int UsageError(const std::string& message) {
  Report(message);
  std::cerr << "Try 'cfgmerge --help'.\n";
  return kUsageError;
}

// Fills `options` from the command line; a usage error's exit status, or 0.
int ParseArguments(int argc, char** argv, Options& options) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && cfgmerge::IsPlatformHelpSwitch(argument)) {
      options.help = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--dry-run") {
        options.dryRun = true;
      } else if (argument == "--backup") {
        options.backup = true;
      } else if (argument == "--help" || argument == "-h") {
        options.help = true;
      } else if (argument == "--version") {
        options.version = true;
      } else {
        return UsageError("unknown option '" + argument + "'");
      }
    } else if (options.folderGiven) {
      return UsageError("only one folder may be given ('" + options.folder + "', '" + argument +
                        "')");
    } else {
      options.folder = argument;
      options.folderGiven = true;
    }
  }
  return 0;
}

// Whether the folder named on the command line is one, asked of the system
// itself (any name the system takes, any length it allows).
bool CheckFolder(const std::string& folder) {
  files::FileInfo info;
  const files::Status status = files::RealFileOps().Inspect(folder, &info);
  if (!status.Ok()) {
    Report(folder + ": cannot be used as a folder (" + status.Cause() + ")");
  } else if (info.kind == files::FileInfo::Kind::kMissing) {
    Report(folder + ": no such folder");
  } else if (info.kind != files::FileInfo::Kind::kFolder) {
    Report(folder + ": is not a folder");
  }
  return status.Ok() && info.kind == files::FileInfo::Kind::kFolder;
}

int NotRebuilt(const merge::MergeOutcome& outcome) {
  Report(outcome.Describe());
  return kNotRebuilt;
}

void PrintDryRun(const merge::ConfigFileSet& files, const merge::MergeReport& report, bool backup) {
  std::ostringstream text;
  text << files.AircraftCfgPath << ": " << report.headBytes << " bytes kept from the head";
  if (report.headStopped) {
    text << ", which stops at line " << report.stopLine << "\n";
  } else {
    text << "; no line begins with [General], so all of it is kept\n";
  }
  text << files.CoreCfgPath << ": " << report.coreBytes << " bytes taken\n"
       << "result: " << report.headBytes + report.coreBytes
       << " bytes with CR LF line ends; nothing was changed\n";
  if (backup) text << "the old aircraft.cfg would be kept as aircraft.cfg.bak\n";
  std::cout << Printable(text.str()).c_str();  // keeps its own line ends
}

int Merge(const merge::ConfigFileSet& files, const Options& options) {
  merge::MergeOptions mergeOptions;
  mergeOptions.dryRun = options.dryRun;
  mergeOptions.backup = options.backup;
  InterruptibleFileOps ops(files::RealFileOps());
  const merge::MergeReport report = merge::RunMerge(files, ops, mergeOptions);
  if (!report.outcome.Rebuilt()) {
    NotRebuilt(report.outcome);
    if (interrupted) cfgmerge::EndInterrupted();
    return kNotRebuilt;
  }
  if (options.dryRun) PrintDryRun(files, report, options.backup);
  return kRebuilt;
}

int Run(int argc, char** argv) {
  Options options;
  if (const int status = ParseArguments(argc, argv, options)) return status;
  if (options.help) {
    std::cout << kUsage;
  } else if (options.version) {
    std::cout << "cfgmerge (Osterlin) " << OSTERLIN_VERSION << "\n";
  } else if (options.folderGiven && !CheckFolder(options.folder)) {
    return kNotRebuilt;
  } else {
    return Merge(merge::ConfigFileSetInFolder(options.folder), options);
  }
  return kRebuilt;
}

// What was printed must have reached its reader: a full disk or a closed pipe
// behind standard output is a failure, not a success.
int CheckOutput(int status) {
  errno = 0;
  std::cout.flush();  // through to stdout's own flush, whose error errno keeps
  std::fflush(stdout);
  if (std::cout.good() && !std::ferror(stdout)) return status;
  const char* cause = errno != 0 ? std::strerror(errno) : "write error";
  Report(std::string("could not write the output (") + cause + ")");
  return status == kRebuilt ? kNotRebuilt : status;
}

}  // namespace

int main(int argc, char** argv) {
  cfgmerge::CatchInterruptions(&interrupted);
  try {
    return CheckOutput(Run(argc, argv));
  } catch (const std::bad_alloc&) {
    std::fputs("cfgmerge: out of memory\n", stderr);
    return kNotRebuilt;
  }
}
