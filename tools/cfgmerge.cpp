// cfgmerge: runs the configuration merge on the files of one folder, for
// installer scripts. Quiet when all goes well; the exit status says what
// happened and a failure gets one line on stderr naming the file and cause.
#include <filesystem>
#include <iostream>
#include <string>

#include "merge/merge.h"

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
    "either its old text or the new one.\n"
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
    "  2  the command line was wrong\n";

struct Options {
  bool dryRun = false;
  bool backup = false;
  bool help = false;
  bool version = false;
  std::string folder;  // empty: the current directory
  bool folderGiven = false;
};

int UsageError(const std::string& message) {
  std::cerr << "cfgmerge: " << message << "\nTry 'cfgmerge --help'.\n";
  return kUsageError;
}

// Fills `options` from the command line; a usage error's exit status, or 0.
int ParseArguments(int argc, char** argv, Options& options) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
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

int NotRebuilt(const merge::MergeOutcome& outcome) {
  std::cerr << "cfgmerge: " << outcome.Describe() << "\n";
  return kNotRebuilt;
}

int DryRun(const merge::ConfigFileSet& files, bool backup) {
  merge::MergeOptions options;
  options.dryRun = true;
  const merge::MergeReport report = merge::RunMerge(files, merge::RealFileOps(), options);
  if (!report.outcome.Rebuilt()) return NotRebuilt(report.outcome);
  std::cout << files.AircraftCfgPath << ": " << report.headBytes << " bytes kept from the head";
  if (report.headStopped) {
    std::cout << ", which stops at line " << report.stopLine << "\n";
  } else {
    std::cout << "; no line begins with [General], so all of it is kept\n";
  }
  std::cout << files.CoreCfgPath << ": " << report.coreBytes << " bytes taken\n"
            << "result: " << report.headBytes + report.coreBytes
            << " bytes with CR LF line ends; nothing was changed\n";
  if (backup) std::cout << "the old aircraft.cfg would be kept as aircraft.cfg.bak\n";
  return kRebuilt;
}

int Merge(const merge::ConfigFileSet& files, bool backup) {
  if (backup) {
    const merge::MergeOutcome saved = merge::BackupFile(
        files.AircraftCfgPath, files.AircraftCfgPath + ".bak", merge::RealFileOps());
    // Without aircraft.cfg there is nothing to keep; the merge says the rest.
    if (!saved.Rebuilt() && saved.status != merge::MergeStatus::AircraftNotOpened) {
      return NotRebuilt(saved);
    }
  }
  const merge::MergeOutcome outcome = merge::MergeConfiguration(files);
  return outcome.Rebuilt() ? kRebuilt : NotRebuilt(outcome);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseArguments(argc, argv, options)) return status;
  if (options.help) {
    std::cout << kUsage;
    return kRebuilt;
  }
  if (options.version) {
    std::cout << "cfgmerge (Osterlin) " << OSTERLIN_VERSION << "\n";
    return kRebuilt;
  }
  std::error_code error;
  if (options.folderGiven && !std::filesystem::is_directory(options.folder, error)) {
    std::cerr << "cfgmerge: " << options.folder << ": no such folder\n";
    return kNotRebuilt;
  }
  const merge::ConfigFileSet files = merge::ConfigFileSetInFolder(options.folder);
  return options.dryRun ? DryRun(files, options.backup) : Merge(files, options.backup);
}
