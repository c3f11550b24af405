// The aircraft's list of liveries, as the head of aircraft.cfg that the merge
// keeps holds it: sections [fltsim.0], [fltsim.1], ... each with a title= and
// a texture= line. Simulators read these sections in order from 0 and stop at
// the first missing number, read one of two sections with the same number,
// and show an aircraft blank when its texture.NAME folder is missing. The
// check finds those faults before a user has to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_ops.h"
#include "merge/config_files.h"

namespace merge {

struct Livery {
  uint64_t line = 0;    // the line of its section name
  std::string section;  // the name as written, e.g. "FLTSIM.1"
  uint64_t number = 0;
  bool hasTitle = false;
  std::string title;
  bool hasTexture = false;
  std::string texture;  // empty: the aircraft's base textures
  uint64_t textureLine = 0;
};

// Collects the liveries from the lines of a head, one line at a time.
// Section and key names compare as the simulators compare them: without
// regard to case, with blanks allowed around the name and around '='. The
// first title= or texture= of a section is the one that counts.
class LiveryReader {
 public:
  void Line(uint64_t number, std::string_view text);
  const std::vector<Livery>& Liveries() const { return liveries_; }
  // Whether the lines that follow belong to a livery's section.
  bool InLivery() const { return inLivery_; }

 private:
  void Key(uint64_t number, std::string_view key, std::string_view value);

  std::vector<Livery> liveries_;
  bool inLivery_ = false;  // the last section name was a livery's
};

// Receives the head of aircraft.cfg as the merge writes it (CR LF line ends)
// and collects its liveries. Only lines that begin with '[' and the lines of
// a livery's section are looked at, so a long head costs little more than
// counting its lines.
class LiveryScan : public files::File {
 public:
  files::Status Read(char* buffer, size_t size, size_t* count) override;
  files::Status Write(const char* data, size_t size) override;
  files::Status Sync() override { return files::Status(); }
  // The end of the head, which may end inside a line.
  files::Status Close() override;

  const std::vector<Livery>& Liveries() const { return reader_.Liveries(); }

 private:
  const char* Collect(const char* from, const char* end);
  const char* SkipToSection(const char* from, const char* end);
  bool OnlyBlanksBefore(const char* from, const char* at) const;
  void EndLine();

  LiveryReader reader_;
  uint64_t number_ = 1;      // of the line under way
  bool collecting_ = false;  // the line under way goes to the reader
  bool blanksOnly_ = true;   // the line under way holds only blanks so far
  std::string line_;         // its first bytes, while collecting
};

struct Finding {
  uint64_t line = 0;
  std::string message;
};

// What is wrong with `liveries`, in line order. `textureFolderExists` says
// whether the folder "texture." + NAME stands beside aircraft.cfg.
std::vector<Finding> FindLiveryFaults(
    const std::vector<Livery>& liveries,
    const std::function<bool(const std::string& folder)>& textureFolderExists);

// One line for people about a livery: its section, title and textures.
std::string DescribeLivery(const Livery& livery);

struct LiveryCheck {
  std::string error;  // why aircraft.cfg could not be read; empty when it was
  std::vector<Livery> liveries;
  std::vector<Finding> findings;
};

// Reads the head of aircraft.cfg exactly as the merge does (same text mode,
// same stop rule) and checks the liveries it holds against the folder.
LiveryCheck CheckLiveries(const ConfigFileSet& files, files::FileOps& ops);

// The faults of liveries that a scan found, against the folder of `files`.
std::vector<Finding> FindLiveryFaults(const std::vector<Livery>& liveries,
                                      const ConfigFileSet& files, files::FileOps& ops);

}  // namespace merge
