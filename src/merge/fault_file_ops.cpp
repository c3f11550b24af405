#include "merge/fault_file_ops.h"

namespace merge {
namespace {

class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> inner, FaultFileOps& ops) : inner_(std::move(inner)), ops_(ops) {}

  long Read(char* buffer, size_t size) override {
    return ops_.Inject("Read") ? -1 : inner_->Read(buffer, size);
  }
  bool Write(const char* data, size_t size) override {
    return !ops_.Inject("Write") && inner_->Write(data, size);
  }
  bool Sync() override { return !ops_.Inject("Sync") && inner_->Sync(); }
  // A failed close still releases the file, as a real one does.
  bool Close() override {
    const bool injected = ops_.Inject("Close");
    return inner_->Close() && !injected;
  }

 private:
  std::unique_ptr<File> inner_;
  FaultFileOps& ops_;
};

}  // namespace

void FaultFileOps::FailAt(int n, bool sticky) {
  failAt_ = n;
  sticky_ = sticky;
  calls_ = 0;
  failed_.clear();
}

bool FaultFileOps::Inject(const char* name) {
  ++calls_;
  lastInjected_ = failAt_ > 0 && (calls_ == failAt_ || (sticky_ && calls_ > failAt_));
  if (lastInjected_) failed_.push_back(name);
  return lastInjected_;
}

std::unique_ptr<File> FaultFileOps::CreateForWriting(const std::string& path) {
  if (Inject("CreateForWriting")) return nullptr;
  auto file = inner_.CreateForWriting(path);
  return file ? std::make_unique<FaultFile>(std::move(file), *this) : nullptr;
}

std::unique_ptr<File> FaultFileOps::OpenForReading(const std::string& path) {
  if (Inject("OpenForReading")) return nullptr;
  auto file = inner_.OpenForReading(path);
  return file ? std::make_unique<FaultFile>(std::move(file), *this) : nullptr;
}

bool FaultFileOps::IsWritable(const std::string& path) {
  return !Inject("IsWritable") && inner_.IsWritable(path);
}

bool FaultFileOps::Replace(const std::string& from, const std::string& to) {
  return !Inject("Replace") && inner_.Replace(from, to);
}

bool FaultFileOps::Delete(const std::string& path) {
  return !Inject("Delete") && inner_.Delete(path);
}

std::string FaultFileOps::LastErrorText() {
  return lastInjected_ ? "injected fault" : inner_.LastErrorText();
}

}  // namespace merge
