// cfgmerge: runs the configuration merge on the files of one folder or
// several, for installer scripts; checks the liveries the merge keeps, adds
// and removes a livery package's liveries, and puts a backup back for
// uninstallers; keeps the layout.json of the package they are in true.
// Quiet when all goes well; the exit status says what happened and a failure
// gets one line on stderr naming the file and cause.
#include "tools/cfgmerge.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_ops_filter.h"
#include "files/safe_files.h"
#include "livery/livery_check.h"
#include "livery/livery_edit.h"
#include "livery/livery_merge.h"
#include "merge/merge.h"
#include "package/manifest.h"
#include "package/package.h"
#include "tools/cfgmerge_platform.h"

namespace {

// The exit statuses the help text lists.
constexpr int kSuccess = 0;  // every folder succeeded
constexpr int kFailure = 1;  // a folder did not, or the output or memory failed
constexpr int kUsageError = 2;

// The help, in two parts around how long a run waits for another
// (files::kLockWaitMs).
const char kUsageBeforeWait[] =
    "Usage: cfgmerge [--dry-run] [--backup] [--keep-liveries] [--verbose] [DIR...]\n"
    "       cfgmerge --check [--verbose] [DIR...]\n"
    "       cfgmerge --restore [DIR...]\n"
    "       cfgmerge --add LIVERY [--dry-run] [--verbose] [DIR...]\n"
    "       cfgmerge --remove TITLE [--dry-run] [--verbose] [DIR...]\n"
    "       cfgmerge --layout [--dry-run] [--verbose] [DIR...]\n"
    "Rebuild DIR/aircraft.cfg from its own lines ahead of the first line that\n"
    "begins with \"[General]\" (in any case, and { or } for either bracket),\n"
    "followed by the whole of DIR/core.cfg, with CR LF line ends. DIR defaults\n"
    "to the current directory; several folders are handled one after another,\n"
    "and one aircraft.cfg that two of them reach (named twice, or linked) once.\n"
    "The new text is made in DIR/core_tmp.cfg and then replaces aircraft.cfg in\n"
    "one step, so aircraft.cfg always holds either its old text or the new one.\n"
    "Runs on one aircraft.cfg take turns; one that waits more than ";
const char kUsageAfterWait[] =
    " for\n"
    "another gives up. Where the file system cannot lock, a warning says so\n"
    "and the run goes on without the lock.\n"
    "\n"
    "The liveries ([fltsim.0], [fltsim.1], ... wherever they stand) are read as\n"
    "the simulators read them and checked: numbers from 0 without gaps or\n"
    "repeats, a title= in each and no title twice, and a texture.NAME folder\n"
    "(in any case) beside aircraft.cfg for each texture=NAME. A merge checks\n"
    "the liveries of its result on the way and names each livery of the old\n"
    "file that the result lacks (one after [General], which the merge\n"
    "replaces). What is wrong is reported as FILE:LINE: warning: ... on stderr.\n"
    "\n"
    "In a package of the newer simulators (the nearest folder at or above DIR\n"
    "that holds both manifest.json and layout.json), every mode that writes\n"
    "also makes layout.json list the package's files as they now are, and\n"
    "sets manifest.json's total_package_size (when it has one) to match,\n"
    "under the same lock and before it reports success; a package whose\n"
    "manifest.json is not JSON is refused before anything is written.\n"
    "\n"
    "  --dry-run   change nothing; print what the merge would do and the\n"
    "              liveries with what is wrong with them (with --add or\n"
    "              --remove: what they would add, replace, remove and\n"
    "              renumber; in a package, also what layout.json would\n"
    "              list, drop and update), or why it would fail (\"would\n"
    "              fail: ...\", exit status 1)\n"
    "  --backup    also keep the aircraft.cfg it replaces as\n"
    "              DIR/aircraft.cfg.bak; when the run fails, both files\n"
    "              stay as they were\n"
    "  --keep-liveries\n"
    "              carry the liveries the merge would drop into the lines it\n"
    "              keeps, after their own, numbered to follow them\n"
    "  --check     change nothing; only check the liveries, printing what is\n"
    "              wrong as FILE:LINE: ..., and the package's layout.json:\n"
    "              files it does not list, files it lists that are missing,\n"
    "              sizes that differ\n"
    "  --restore   put DIR/aircraft.cfg.bak back in place of aircraft.cfg, in\n"
    "              one step, and remove the backup (an uninstaller's step)\n"
    "  --add LIVERY\n"
    "              put the livery sections ([fltsim.N], any N) of the file\n"
    "              LIVERY into aircraft.cfg, each in place of the livery\n"
    "              with its title (in any case), keeping that one's number,\n"
    "              or else after the last livery, numbered one past the\n"
    "              highest number the simulator reads; every other byte\n"
    "              stays, and a file that holds them already is not\n"
    "              written (a livery installer's step)\n"
    "  --remove TITLE\n"
    "              take the livery titled TITLE (in any case) out of\n"
    "              aircraft.cfg and number those above it one lower; every\n"
    "              other byte stays, so that an add and its remove give\n"
    "              back the file's bytes (a livery uninstaller's step)\n"
    "  --layout    write the layout.json of the package at or above DIR (the\n"
    "              nearest folder that holds manifest.json): one entry per\n"
    "              file with its path, size and last-write time, and\n"
    "              manifest.json's total_package_size to match; files that\n"
    "              would not change are not written\n"
    "  --no-layout leave layout.json and manifest.json alone (and, with\n"
    "              --check, unchecked)\n"
    "  --verbose   also list the liveries found (with --add and --remove:\n"
    "              what they changed), one FILE:LINE: line each\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  every folder succeeded: aircraft.cfg was rebuilt (with --dry-run:\n"
    "     would be), its liveries have no fault (--check), it was restored,\n"
    "     or the liveries were added or the livery removed, and the package\n"
    "     is refreshed (--layout: its layout.json lists its files)\n"
    "  1  a folder did not: the reason is printed on stderr, one line for each\n"
    "     folder. When aircraft.cfg is missing it is not created, and\n"
    "     core_tmp.cfg keeps the core.cfg text\n"
    "  2  the command line was wrong\n"
    "Interrupted (Ctrl-C, a termination signal), it stops where it is: the\n"
    "folder at hand keeps its aircraft.cfg as it was (unless its rebuild was\n"
    "done), its temporary file goes, later folders are left alone, and it ends\n"
    "as the interruption asked.\n";

enum class Mode { kMerge, kCheck, kRestore, kAdd, kRemove, kLayout };

const char* OptionOf(Mode mode) {
  switch (mode) {
    case Mode::kCheck:
      return "--check";
    case Mode::kRestore:
      return "--restore";
    case Mode::kAdd:
      return "--add";
    case Mode::kRemove:
      return "--remove";
    case Mode::kLayout:
      return "--layout";
    default:
      return "";
  }
}

struct Options {
  Mode mode = Mode::kMerge;
  std::string livery;  // --add's file
  std::string title;   // --remove's title
  bool dryRun = false;
  bool backup = false;
  bool keepLiveries = false;
  bool verbose = false;
  bool noLayout = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> folders;  // none: the current directory
};

// Set by Ctrl-C or a termination request; every file operation then fails,
// so that the merge stops where it is and cleans up as after any failure.
std::atomic<bool> interrupted{false};

// Removing the temp and closing files are the clean-up, and go on.
class InterruptibleFileOps : public files::FileOpsFilter {
 public:
  using FileOpsFilter::FileOpsFilter;
  Status Check(const char* call) override {
    const bool cleanUp = std::strcmp(call, "Delete") == 0 || std::strcmp(call, "Close") == 0;
    return interrupted && !cleanUp ? Status::IOError("interrupted") : Status();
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

// Sets the mode; a usage error's exit status when another was set before.
int SetMode(Options& options, Mode mode) {
  if (options.mode != Mode::kMerge && options.mode != mode) {
    return UsageError(std::string(OptionOf(options.mode)) + " and " + OptionOf(mode) +
                      " cannot be used together");
  }
  options.mode = mode;
  return 0;
}

// The mode of --add and --remove, which take an argument, from `argument`
// alone ("--add") or with the argument after '=' ("--add=LIVERY", which
// goes to `*value`); kMerge for any other.
Mode ModeTakingArgument(const std::string& argument, std::optional<std::string>* value) {
  for (const Mode mode : {Mode::kAdd, Mode::kRemove}) {
    const std::string option = OptionOf(mode);
    if (argument == option) return mode;
    if (argument.compare(0, option.size() + 1, option + "=") == 0) {
      *value = argument.substr(option.size() + 1);
      return mode;
    }
  }
  return Mode::kMerge;
}

// Sets --add's or --remove's mode and argument: `value`, or else the next
// argument; a usage error's exit status, or 0.
int SetModeWithArgument(Options& options, Mode mode, std::optional<std::string> value, int argc,
                        char** argv, int* i) {
  const std::string option = OptionOf(mode);
  if (!value && *i + 1 < argc) value = argv[++*i];
  // A title of blanks is none.
  const char* const blanks = mode == Mode::kAdd ? "" : " \t";
  if (!value || value->find_first_not_of(blanks) == std::string::npos) {
    return UsageError(option + (mode == Mode::kAdd ? " needs a livery file" : " needs a title"));
  }
  if (const int status = SetMode(options, mode)) return status;
  std::string& set = mode == Mode::kAdd ? options.livery : options.title;
  if (!set.empty() && set != *value) return UsageError(option + " can be given once");
  set = *value;
  return 0;
}

// One option; a usage error's exit status, or 0.
int ParseOption(const std::string& option, Options& options) {
  if (option == "--dry-run") {
    options.dryRun = true;
  } else if (option == "--backup") {
    options.backup = true;
  } else if (option == "--keep-liveries") {
    options.keepLiveries = true;
  } else if (option == "--check") {
    return SetMode(options, Mode::kCheck);
  } else if (option == "--restore") {
    return SetMode(options, Mode::kRestore);
  } else if (option == "--layout") {
    return SetMode(options, Mode::kLayout);
  } else if (option == "--no-layout") {
    options.noLayout = true;
  } else if (option == "--verbose" || option == "-v") {
    options.verbose = true;
  } else if (option == "--help" || option == "-h" || cfgmerge::IsPlatformHelpSwitch(option)) {
    options.help = true;
  } else if (option == "--version") {
    options.version = true;
  } else {
    return UsageError("unknown option '" + option + "'");
  }
  return 0;
}

// --backup and --keep-liveries belong to the merge alone; --dry-run to the
// modes that change aircraft.cfg.
int CheckModeOptions(const Options& options) {
  const bool changes = options.mode != Mode::kCheck && options.mode != Mode::kRestore;
  const char* option = options.mode == Mode::kMerge ? nullptr
                       : options.backup             ? "--backup"
                       : options.keepLiveries       ? "--keep-liveries"
                       : options.dryRun && !changes ? "--dry-run"
                                                    : nullptr;
  if (option == nullptr && options.noLayout && options.mode == Mode::kLayout) {
    option = "--no-layout";
  }
  if (option == nullptr) return 0;
  return UsageError(std::string(OptionOf(options.mode)) + " cannot be used with " + option);
}

// Fills `options` from the command line; a usage error's exit status, or 0.
int ParseArguments(int argc, char** argv, Options& options) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool isOption = !optionsEnded && ((argument.size() > 1 && argument[0] == '-') ||
                                            cfgmerge::IsPlatformHelpSwitch(argument));
    std::optional<std::string> value;
    const Mode withArgument = isOption ? ModeTakingArgument(argument, &value) : Mode::kMerge;
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (withArgument != Mode::kMerge) {
      const int status = SetModeWithArgument(options, withArgument, value, argc, argv, &i);
      if (status != 0) return status;
    } else if (isOption) {
      if (const int status = ParseOption(argument, options)) return status;
    } else {
      options.folders.push_back(argument);
    }
  }
  return CheckModeOptions(options);
}

// Whether the folder named on the command line is one, asked of the system
// itself (any name the system takes, any length it allows).
bool CheckFolder(const std::string& folder, files::FileOps& system) {
  files::FileInfo info;
  const Status status = system.Inspect(folder, &info);
  if (!status.Ok()) {
    Report(folder + ": cannot be used as a folder (" + status.Message() + ")");
  } else if (info.kind == files::FileInfo::Kind::kMissing) {
    Report(folder + ": no such folder");
  } else if (info.kind != files::FileInfo::Kind::kFolder) {
    Report(folder + ": is not a folder");
  }
  return status.Ok() && info.kind == files::FileInfo::Kind::kFolder;
}

int ReportFailure(const merge::MergeOutcome& outcome) {
  Report(outcome.Describe());
  return kFailure;
}

// A run on a file system that cannot lock says so, once.
void WarnIfUnlocked(const merge::MergeOutcome& outcome) {
  if (!outcome.lockWarning.empty())
    Report("warning: " + outcome.lockWarning + "; went on without it");
}

// A temp or backup a successful run could not remove.
void WarnOfLeftovers(const merge::MergeOutcome& outcome) {
  if (!outcome.leftover.empty()) Report("warning: could not remove " + outcome.leftover);
}

// One FILE:LINE: line; `kind` is "" or, e.g., "warning: ".
void PrintLine(std::ostream& out, const merge::ConfigFileSet& files, merge::Source source,
               uint64_t line, const char* kind, const std::string& message) {
  const std::string& path =
      source == merge::Source::kCore ? files.CoreCfgPath : files.AircraftCfgPath;
  out << Printable(path + ":" + std::to_string(line) + ": " + kind + message) << "\n";
}

void PrintLiveries(std::ostream& out, const merge::ConfigFileSet& files,
                   const merge::LiveryRefs& liveries) {
  for (const merge::Livery* livery : liveries) {
    PrintLine(out, files, livery->source, livery->line, "", merge::DescribeLivery(*livery));
  }
}

void PrintFindings(std::ostream& out, const merge::ConfigFileSet& files,
                   const std::vector<merge::Finding>& findings, const char* kind) {
  for (const merge::Finding& finding : findings) {
    PrintLine(out, files, finding.source, finding.line, kind, finding.message);
  }
}

void PrintDryRun(const merge::ConfigFileSet& files, const merge::MergeReport& report, bool backup,
                 size_t carried) {
  const std::string stop = report.headStopped
                               ? ", which stops at line " + std::to_string(report.stopLine)
                               : "; no line begins with [General], so all of it is kept";
  std::cout << Printable(files.AircraftCfgPath) << ": " << report.headBytes
            << " bytes kept from the head" << stop << "\n";
  if (carried > 0) {
    std::cout << Printable(files.AircraftCfgPath) << ": " << report.addedBytes << " bytes of "
              << carried << " liveries after the head carried over into it\n";
  }
  std::cout << Printable(files.CoreCfgPath) << ": " << report.coreBytes << " bytes taken\n"
            << "result: " << report.headBytes + report.addedBytes + report.coreBytes
            << " bytes with CR LF line ends; nothing was changed\n";
  if (backup) std::cout << "the old aircraft.cfg would be kept as aircraft.cfg.bak\n";
}

// One line about an entry that a package's layout.json gained, lost or
// changed (with --dry-run: would); `sized` when its size is known.
std::string DescribeLayoutChange(const package::LayoutChange& change, bool dry, bool sized) {
  using Kind = package::LayoutChange::Kind;
  const std::string bytes = sized ? " (" + std::to_string(change.newSize) + " bytes)" : "";
  const std::string name = "\"" + change.path + "\"";
  switch (change.kind) {
    case Kind::kGained:
      return (dry ? "would list " : "listed ") + name + bytes;
    case Kind::kLost:
      return (dry ? "would drop " : "dropped ") + name;
    default:
      return (dry ? "would update " : "updated ") + name + bytes;
  }
}

// What a refresh changed (with --dry-run: would change), one line each:
// `exact` when the walk saw the files as they will be (not in the dry run
// of a mode that would write aircraft.cfg first).
void PrintRefresh(const package::RefreshReport& report, bool dry, bool exact) {
  for (const package::LayoutChange& change : report.changes) {
    std::cout << Printable(report.layoutPath + ": " + DescribeLayoutChange(change, dry, exact))
              << "\n";
  }
  if (report.hasTotal && (report.manifestWritten || (dry && !exact))) {
    const std::string total = exact ? " to \"" + package::TotalText(report.total) + "\"" : " anew";
    std::cout << Printable(report.manifestPath + ": " + (dry ? "would set" : "set") +
                           " total_package_size" + total)
              << "\n";
  }
  if (!dry) return;
  std::cout << "result: " << Printable(report.layoutPath)
            << (report.layoutWritten ? " would be replaced"
                                     : " would not be written: it lists the package as it is")
            << "; nothing was changed\n";
}

void WarnOfRefreshNotes(const package::RefreshReport& report) {
  if (!report.lockWarning.empty())
    Report("warning: " + report.lockWarning + "; went on without it");
  if (!report.leftover.empty()) Report("warning: could not remove " + report.leftover);
}

// The package a write in a folder keeps true: found before anything is
// written, refreshed by the mode under its lock once aircraft.cfg is in
// place, and reported after.
class PackageStep {
 public:
  PackageStep(files::FileOps& ops, const Options& options) : ops_(ops), options_(options) {}

  // Finds the package of `files`'s folder, if any, and refuses one that
  // could not be refreshed (package::CheckRefreshable): false, once reported.
  bool Find(const merge::ConfigFileSet& files) {
    if (options_.noLayout) return true;
    Status status = package::FindPackage(ops_, merge::FolderOfSet(files), true, &root_);
    if (status.Ok() && !root_.empty()) status = package::CheckRefreshable(ops_, root_);
    if (!status.Ok()) Report((options_.dryRun ? "would fail: " : "") + status.Message());
    return status.Ok();
  }

  // The mode's step under its lock; none outside a package.
  merge::WhileLocked Refresh() {
    if (root_.empty()) return nullptr;
    return [this] {
      package::RefreshOptions refresh;
      refresh.listChanges = options_.verbose;
      report_ = package::RefreshPackage(ops_, root_, refresh);
      return report_.status;
    };
  }

  // After the mode's success: what changed, or with --dry-run what would,
  // `rewritten` being the files (as the mode names them) it would write. A
  // dry run that would fail is the run's failure.
  bool Finish(const std::vector<std::string>& rewritten) {
    if (root_.empty()) return true;
    if (!options_.dryRun) {
      WarnOfRefreshNotes(report_);
      if (options_.verbose) PrintRefresh(report_, false, true);
      return true;
    }
    package::RefreshOptions refresh;
    refresh.dryRun = true;
    for (const std::string& path : rewritten) {
      std::string full;
      if (!path.empty() && ops_.FullPath(path, &full).Ok()) refresh.rewritten.push_back(full);
    }
    report_ = package::RefreshPackage(ops_, root_, refresh);
    if (!report_.status.Ok()) {
      Report("would fail: " + report_.status.Message());
      return false;
    }
    PrintRefresh(report_, true, false);
    return true;
  }

 private:
  files::FileOps& ops_;
  const Options& options_;
  std::string root_;
  package::RefreshReport report_;
};

// The merge, with the liveries of its result checked on the way and those of
// the old aircraft.cfg that it lacks named. `ops` stop at an interruption,
// `system` are those they are made over.
int Merge(const merge::ConfigFileSet& files, const Options& options, files::FileOps& ops,
          files::FileOps& system) {
  PackageStep package(ops, options);
  if (!package.Find(files)) return kFailure;
  merge::LiveryMerge liveries(files, ops, options.keepLiveries);
  merge::MergeOptions mergeOptions;
  mergeOptions.dryRun = options.dryRun;
  mergeOptions.backup = options.backup;
  mergeOptions.addToHead = [&](merge::TextWriter& out) { return liveries.AddToHead(out); };
  mergeOptions.afterWrite = package.Refresh();
  const merge::MergeReport report = merge::RunMerge(files, ops, mergeOptions);
  WarnIfUnlocked(report.outcome);
  if (!report.outcome.Succeeded() && options.dryRun) {
    Report("would fail: " + report.outcome.Describe());
    return kFailure;
  }
  if (!report.outcome.Succeeded()) return ReportFailure(report.outcome);
  WarnOfLeftovers(report.outcome);
  // Asked of the real files: an interruption now must not read as missing folders.
  const auto findings = liveries.ResultFindings(system);
  if (options.dryRun) PrintDryRun(files, report, options.backup, liveries.Carried());
  if (options.dryRun || options.verbose) PrintLiveries(std::cout, files, liveries.Result());
  // In a dry run they are part of the report; a merge warns of them.
  std::ostream& out = options.dryRun ? std::cout : std::cerr;
  PrintFindings(out, files, findings, options.dryRun ? "" : "warning: ");
  PrintFindings(out, files, liveries.Dropped(), "warning: ");
  std::vector<std::string> rewritten = {files.AircraftCfgPath};
  if (options.backup) rewritten.push_back(files.AircraftCfgPath + ".bak");
  return package.Finish(rewritten) ? kSuccess : kFailure;
}

int Check(const merge::ConfigFileSet& files, const Options& options, files::FileOps& ops) {
  const merge::LiveryCheck check = merge::CheckLiveries(files, ops);
  if (!check.status.Ok()) {
    Report(check.status.Message());
    return kFailure;
  }
  if (options.verbose) PrintLiveries(std::cout, files, merge::RefsTo(check.liveries));
  PrintFindings(std::cout, files, check.findings, "");
  std::vector<std::string> stale;
  if (!options.noLayout) {
    std::string root;
    Status status = package::FindPackage(ops, merge::FolderOfSet(files), true, &root);
    if (status.Ok() && !root.empty()) status = package::CheckPackage(ops, root, &stale);
    if (!status.Ok()) {
      Report(status.Message());
      return kFailure;
    }
  }
  for (const std::string& finding : stale) std::cout << Printable(finding) << "\n";
  return check.findings.empty() && stale.empty() ? kSuccess : kFailure;
}

// One line about a livery that --add or --remove changed (would change).
std::string DescribeChange(const merge::LiveryChange& change, const Options& options) {
  using Kind = merge::LiveryChange::Kind;
  const bool dry = options.dryRun;
  const std::string livery = "[" + change.section + "] \"" + change.title + "\"";
  const std::string from = options.livery + ":" + std::to_string(change.sourceLine);
  switch (change.kind) {
    case Kind::kAdded:
      return (dry ? "would add " : "added ") + livery + " from " + from;
    case Kind::kReplaced:
      return (dry ? "would replace " : "replaced ") + livery + " with " + from;
    case Kind::kAlreadyThere:
      return livery + " is there already as " + from + " has it";
    case Kind::kRemoved:
      return (dry ? "would remove " : "removed ") + livery;
    default:
      return (dry ? "would renumber [" : "renumbered [") + change.oldSection + "] \"" +
             change.title + "\" as [" + change.section + "]";
  }
}

// --add and --remove: quiet but for the texture folders missing for the
// liveries added; with --dry-run or --verbose, each change on its own line.
// `ops` and `system` as for Merge().
int Edit(const merge::ConfigFileSet& files, const Options& options, files::FileOps& ops,
         files::FileOps& system) {
  PackageStep package(ops, options);
  if (!package.Find(files)) return kFailure;
  merge::EditOptions editOptions;
  editOptions.dryRun = options.dryRun;
  editOptions.afterWrite = package.Refresh();
  const merge::EditReport report =
      options.mode == Mode::kAdd ? merge::AddLiveries(files, options.livery, ops, editOptions)
                                 : merge::RemoveLivery(files, options.title, ops, editOptions);
  WarnIfUnlocked(report.outcome);
  if (!report.outcome.Succeeded()) {
    Report((options.dryRun ? "would fail: " : "") + report.outcome.Describe());
    return kFailure;
  }
  WarnOfLeftovers(report.outcome);
  if (options.dryRun || options.verbose) {
    for (const merge::LiveryChange& change : report.changes) {
      PrintLine(std::cout, files, merge::Source::kAircraft, change.line, "",
                DescribeChange(change, options));
    }
  }
  if (options.dryRun) {
    std::cout << "result: " << Printable(files.AircraftCfgPath)
              << (report.written ? " would be replaced" : " would not be written: it holds them so")
              << "; nothing was changed\n";
  }
  // Asked of the real files: an interruption now must not read as missing folders.
  const auto findings = merge::TextureFindings(report, files, system);
  PrintFindings(options.dryRun ? std::cout : std::cerr, files, findings,
                options.dryRun ? "" : "warning: ");
  const std::vector<std::string> rewritten = {report.written ? files.AircraftCfgPath : ""};
  return package.Finish(rewritten) ? kSuccess : kFailure;
}

int Restore(const merge::ConfigFileSet& files, const Options& options, files::FileOps& ops) {
  PackageStep package(ops, options);
  if (!package.Find(files)) return kFailure;
  const merge::MergeOutcome outcome =
      merge::RestoreBackup(files, ops, files::kLockWaitMs, package.Refresh());
  WarnIfUnlocked(outcome);
  if (!outcome.Succeeded()) return ReportFailure(outcome);
  WarnOfLeftovers(outcome);
  package.Finish({});
  return kSuccess;
}

int RunIn(const merge::ConfigFileSet& files, const Options& options, files::FileOps& system) {
  InterruptibleFileOps ops(system);
  switch (options.mode) {
    case Mode::kCheck:
      return Check(files, options, ops);
    case Mode::kRestore:
      return Restore(files, options, ops);
    case Mode::kAdd:
    case Mode::kRemove:
      return Edit(files, options, ops, system);
    default:
      return Merge(files, options, ops, system);
  }
}

// --layout in one folder: the package at or above it made true, once for a
// package that two folders reach (`*done` holds those refreshed).
int Layout(const std::string& folder, const Options& options, files::FileOps& system,
           std::vector<std::string>* done) {
  InterruptibleFileOps ops(system);
  std::string root;
  Status status = package::FindPackage(ops, folder.empty() ? "." : folder, false, &root);
  if (status.Ok() && root.empty()) {
    status = Status::NotFound(folder.empty() ? "." : folder,
                              "no manifest.json in it or in any folder above it");
  }
  if (!status.Ok()) {
    Report(status.Message());
    return kFailure;
  }
  if (std::find(done->begin(), done->end(), root) != done->end()) return kSuccess;
  done->push_back(root);
  package::RefreshOptions refresh;
  refresh.dryRun = options.dryRun;
  refresh.listChanges = options.verbose;
  const package::RefreshReport report = package::RefreshPackage(ops, root, refresh);
  WarnOfRefreshNotes(report);
  if (!report.status.Ok()) {
    Report((options.dryRun ? "would fail: " : "") + report.status.Message());
    return kFailure;
  }
  if (options.dryRun || options.verbose) PrintRefresh(report, options.dryRun, true);
  return kSuccess;
}

int LayoutInFolders(const Options& options, files::FileOps& system) {
  std::vector<std::string> done;
  if (options.folders.empty()) return Layout("", options, system, &done);
  int status = kSuccess;
  for (const std::string& named : options.folders) {
    const std::string folder = merge::NativeFolderName(named);
    if (!CheckFolder(folder, system) || Layout(folder, options, system, &done) != kSuccess) {
      status = kFailure;
    }
    if (interrupted) break;
  }
  return status;
}

// Which file `path` is, the same for all its names; empty when unknown.
std::string FileIdOf(const std::string& path, files::FileOps& system) {
  files::FileInfo info;
  return system.Inspect(path, &info).Ok() ? info.id : std::string();
}

// The aircraft.cfg files a call has handled, each once: a folder named twice,
// or two folders whose aircraft.cfg links to one file, get one merge, one
// backup, one restore. Each is known by the file a run left in place, so a
// hard link that a merge has parted from its other names is a file of its
// own again.
class HandledFiles {
 public:
  explicit HandledFiles(files::FileOps& system) : system_(system) {}

  // The path under which the file at `path` was handled, or empty.
  std::string HandledAs(const std::string& path) const {
    const std::string id = FileIdOf(path, system_);
    for (const auto& handled : handled_) {
      if (!id.empty() && handled.first == id) return handled.second;
    }
    return std::string();
  }
  void Add(const std::string& path) { handled_.emplace_back(FileIdOf(path, system_), path); }

 private:
  files::FileOps& system_;
  std::vector<std::pair<std::string, std::string>> handled_;  // file id, path
};

// Each folder in turn; an interruption ends the run before the next one. A
// folder whose aircraft.cfg was handled already says so and takes the first
// one's result (--check, which changes nothing, looks at each).
int RunInFolders(const Options& options, files::FileOps& system) {
  if (options.mode == Mode::kLayout) return LayoutInFolders(options, system);
  if (options.folders.empty()) return RunIn(merge::ConfigFileSetInFolder(""), options, system);
  int status = kSuccess;
  HandledFiles handled(system);
  for (const std::string& named : options.folders) {
    // Spelled as the paths made in it will be, so that every message has one style.
    const std::string folder = merge::NativeFolderName(named);
    const merge::ConfigFileSet files = merge::ConfigFileSetInFolder(folder);
    const std::string first =
        options.mode == Mode::kCheck ? std::string() : handled.HandledAs(files.AircraftCfgPath);
    if (!first.empty()) {
      Report(files.AircraftCfgPath + ": the same file as " + first + ", handled once");
    } else if (CheckFolder(folder, system)) {
      if (RunIn(files, options, system) != kSuccess) status = kFailure;
      handled.Add(files.AircraftCfgPath);
    } else {
      status = kFailure;
    }
    if (interrupted) break;
  }
  return status;
}

int Run(int argc, char** argv, files::FileOps& system) {
  Options options;
  if (const int status = ParseArguments(argc, argv, options)) return status;
  if (options.help) {
    std::cout << kUsageBeforeWait << files::WaitText(files::kLockWaitMs) << kUsageAfterWait;
    return kSuccess;
  }
  if (options.version) {
    std::cout << "cfgmerge (Osterlin) " << OSTERLIN_VERSION << "\n";
    return kSuccess;
  }
  const int status = RunInFolders(options, system);
  // Whatever the folders came to: the caller asked to stop, and a script
  // must not take the folders never reached for done.
  if (interrupted) {
    std::cout.flush();
    cfgmerge::EndInterrupted();
  }
  return status;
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
  return status == kSuccess ? kFailure : status;
}

}  // namespace

int cfgmerge::Main(int argc, char** argv, files::FileOps& system) {
  cfgmerge::CatchInterruptions(&interrupted);
  try {
    return CheckOutput(Run(argc, argv, system));
  } catch (const std::bad_alloc&) {
    std::fputs("cfgmerge: out of memory\n", stderr);
    return kFailure;
  }
}
