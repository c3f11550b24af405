/*
 * Finds where the total's value stands in the bytes of manifest.json, then builds a new text
 * around those places. Parse() runs the JSON library's event parser over TrackedChar iterators,
 * which share one `furthest` pointer with TotalFinder, so that an event can be turned into an
 * offset. It narrows the offsets to the bare value and keeps them in values_, beside a copy of the
 * text. SizeWithTotal() and TextWithTotal() work from those two, so Parse() has to succeed first.
 */
#include "package/manifest.h"

#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

namespace package {
namespace {

const char kTotalKey[] = "total_package_size";

using Json = nlohmann::json;

// A pointer into the text that also moves `*furthest` along as the parser
// reads: so the parser's events tell where in the bytes they stand.
class TrackedChar {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedChar(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  TrackedChar& operator++() {
    ++at_;
    // The mark lives outside the iterator, as the parser works on copies of it; a copy left behind
    // cannot pull the mark back.
    if (at_ > *furthest_) *furthest_ = at_;
    return *this;
  }
  TrackedChar operator++(int) {
    TrackedChar before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedChar& other) const { return at_ == other.at_; }
  bool operator!=(const TrackedChar& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

// Follows the parse and notes, for each total_package_size at the top level,
// the offset past its key and past its value (past the character after a
// number, which the parser reads to find its end).
class TotalFinder : public nlohmann::json_sax<Json> {
 public:
  struct Found {
    size_t keyEnd = 0;
    size_t valueEnd = 0;
    bool number = false;
  };

  TotalFinder(const char* begin, const char** furthest) : begin_(begin), furthest_(furthest) {}

  std::vector<Found> found;
  std::string error;  // the parser's, or why the value cannot be set
  bool isObject = false;

  bool null() override { return Scalar(false); }
  bool boolean(bool /*value*/) override { return Scalar(false); }
  bool number_integer(number_integer_t /*value*/) override { return Scalar(true); }
  bool number_unsigned(number_unsigned_t /*value*/) override { return Scalar(true); }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
    return Scalar(true);
  }
  bool string(string_t& /*value*/) override { return Scalar(false); }
  bool binary(binary_t& /*value*/) override { return Scalar(false); }
  bool start_object(std::size_t /*size*/) override {
    if (depth_ == 0) isObject = true;
    return Open();
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t /*size*/) override { return Open(); }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1 && name == kTotalKey) {
      found.push_back(Found{Offset(), 0, false});
      awaiting_ = true;
    }
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& problem) override {
    const std::string what = problem.what();
    const size_t end = what.find("] ");
    error = end == std::string::npos ? what : what.substr(end + 2);
    return false;
  }

 private:
  size_t Offset() const { return static_cast<size_t>(*furthest_ - begin_); }

  bool Scalar(bool number) {
    if (awaiting_ && depth_ == 1) {
      found.back().valueEnd = Offset();
      found.back().number = number;
    }
    // Cleared by whichever scalar comes next, so that the values of later keys leave found.back()
    // alone.
    awaiting_ = false;
    return true;
  }

  bool Open() {
    if (awaiting_ && depth_ == 1) {
      // Returning false stops the parser without a call of parse_error(), so the reason has to be
      // set here.
      error = std::string(kTotalKey) + " is neither a number nor a string";
      return false;
    }
    ++depth_;
    return true;
  }

  const char* begin_;
  const char** furthest_;
  int depth_ = 0;
  bool awaiting_ = false;
};

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNumberPart(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

std::string TotalText(uint64_t total) {
  const std::string digits = std::to_string(total);
  // The largest uint64_t has 20 digits, so the padding runs from 0 to 19 zeros: 1234 gets 16.
  return std::string(20 - std::min<size_t>(20, digits.size()), '0') + digits;
}

Status Manifest::Parse(const std::string& path, const std::string& text) {
  path_ = path;
  text_ = text;
  // Emptied first, so that a failed parse leaves no places of an earlier text behind.
  values_.clear();
  const char* furthest = text_.data();
  TotalFinder finder(text_.data(), &furthest);
  const TrackedChar first(text_.data(), &furthest);
  const TrackedChar last(text_.data() + text_.size(), &furthest);
  const bool parsed = Json::sax_parse(first, last, &finder);
  if (!parsed || !finder.isObject) {
    const std::string why = !finder.error.empty() ? finder.error : "not a JSON object";
    return Status::Corruption(path + ": is not JSON that can be read (" + why + ")");
  }
  for (const TotalFinder::Found& found : finder.found) {
    // In {"total_package_size": 1e3 } keyEnd is 21, just past the closing quote; skipping the
    // colon and the blank gives 23.
    size_t from = found.keyEnd;
    while (from < text_.size() && (IsJsonBlank(text_[from]) || text_[from] == ':')) ++from;
    // In the same text valueEnd is 27, past the blank after the number, and goes back to 26. A
    // string ends at its closing quote, so its offset is already exact.
    size_t to = found.valueEnd;
    while (found.number && to > from && !IsNumberPart(text_[to - 1])) --to;
    values_.emplace_back(from, to);
  }
  return Status();
}

uint64_t Manifest::SizeWithTotal() const {
  uint64_t size = text_.size();
  // 22 is the 20 digits with their two quotes: "5" takes 3 bytes, so the text grows by 19. For a
  // value longer than 22 bytes the unsigned difference wraps, and with a 64-bit size_t the
  // addition wraps back to the smaller size.
  for (const auto& value : values_) size += 22 - (value.second - value.first);
  return size;
}

Status Manifest::TextWithTotal(uint64_t total, std::string* text) const {
  if (values_.empty()) {
    *text = text_;
    return Status();
  }
  const std::string quoted = "\"" + TotalText(total) + "\"";
  std::string out;
  size_t at = 0;
  for (const auto& value : values_) {
    out.append(text_, at, value.first - at);
    out += quoted;
    at = value.second;
  }
  out.append(text_, at, std::string::npos);
  // The splice must have changed that value and nothing else, as the
  // library reads both texts.
  Json expected = Json::parse(text_, nullptr, false);
  Json got = Json::parse(out, nullptr, false);
  // Asked before the assignment below, since operator[] with a key throws on a discarded value or
  // a list.
  if (!expected.is_object() || got.is_discarded()) {
    return Status::Corruption(path_ + ": its total_package_size could not be set");
  }
  expected[kTotalKey] = TotalText(total);
  if (got != expected) {
    return Status::Corruption(path_ + ": its total_package_size could not be set");
  }
  *text = std::move(out);
  return Status();
}

}  // namespace package
