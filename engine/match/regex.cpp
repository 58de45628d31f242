#include "engine/match/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <optional>

#include "engine/match/literal_search.h"
#include "engine/match/prefilter.h"
#include "engine/match/regex_syntax.h"
#include "engine/match/regex_translate.h"
#include "engine/match/required_literals.h"
#include "sys/thread_owned.h"
#include "sys/utf8.h"

namespace torvane {

namespace {

// Resource limits of one match attempt. The JIT stack grows up to
// kJitStackMax; a match that needs more is run again by the interpreter,
// whose backtracking memory is bounded by kHeapLimitKiB.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 8 * 1024 * 1024;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr uint32_t kMatchLimit = 10'000'000;
// A search that watches a cancel flag runs the code without callouts up to
// this limit (a few milliseconds), and only a match that needs more is run
// again by the code with callouts, which looks at the flag on every
// kCalloutsPerCheck-th callout. Callouts slow a match that backtracks a lot
// by a third; the common, short match never meets them. A bounded search
// stops at this limit.
constexpr uint32_t kUnwatchedLimit = 1'000'000;
constexpr uint32_t kCalloutsPerCheck = 256;

// What the callouts of one match look at.
struct CancelWatch {
  const std::atomic<bool>* cancel = nullptr;
  uint32_t calls = 0;
};

int check_cancel(pcre2_callout_block*, void* data) {
  auto* watch = static_cast<CancelWatch*>(data);
  if (++watch->calls % kCalloutsPerCheck != 0) return 0;
  return watch->cancel->load(std::memory_order_relaxed) ? PCRE2_ERROR_CALLOUT
                                                         : 0;
}

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;

// Per-thread matching state: the match context with its JIT stack, and
// match data large enough for the patterns seen so far.
class ThreadState {
 public:
  ThreadState()
      : context_(pcre2_match_context_create(nullptr)),
        stack_(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr)) {
    pcre2_set_match_limit(context_, limit_);
    pcre2_set_heap_limit(context_, kHeapLimitKiB);
    if (stack_ != nullptr) pcre2_jit_stack_assign(context_, nullptr, stack_);
  }
  ~ThreadState() {
    pcre2_match_data_free(data_);
    pcre2_jit_stack_free(stack_);
    pcre2_match_context_free(context_);
  }
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;

  // The match context for a match that watches `cancel` (null: none) and
  // gives up after `limit`.
  pcre2_match_context* context(const std::atomic<bool>* cancel,
                               uint32_t limit) {
    if (cancel != watch_.cancel) {
      watch_.cancel = cancel;
      pcre2_set_callout(context_, cancel != nullptr ? check_cancel : nullptr,
                        &watch_);
    }
    if (limit != limit_) {
      pcre2_set_match_limit(context_, limit);
      limit_ = limit;
    }
    watch_.calls = 0;
    return context_;
  }

  pcre2_match_data* data(uint32_t pairs) {
    if (data_ == nullptr || pairs > pairs_) {
      pcre2_match_data_free(data_);
      data_ = pcre2_match_data_create(pairs, nullptr);
      pairs_ = pairs;
    }
    return data_;
  }

 private:
  pcre2_match_context* context_;
  pcre2_jit_stack* stack_;
  CancelWatch watch_;
  uint32_t limit_ = kMatchLimit;
  pcre2_match_data* data_ = nullptr;
  uint32_t pairs_ = 0;
};

ThreadState& thread_state() { return thread_owned<ThreadState>(); }

std::string pcre2_message(int code) {
  PCRE2_UCHAR buf[256];
  if (pcre2_get_error_message(code, buf, sizeof buf) < 0) return "pattern error";
  return reinterpret_cast<const char*>(buf);
}

CodePtr compile_pcre2(const std::string& source, uint32_t options) {
  pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                    options, &err, &offset, cc);
  pcre2_compile_context_free(cc);
  if (code == nullptr) throw RegexError(pcre2_message(err));
  // Without JIT support the interpreter serves alone.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return CodePtr(code);
}

// Whether ASCII letters alone fold in `text`: no byte past ASCII, and no k
// or s, which Unicode folds with a character past ASCII each.
bool folds_as_ascii(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b == 'k' || b == 'K' || b == 's' || b == 'S') return false;
  }
  return true;
}

// Whether the two readings of a pattern match alike on ASCII text: each
// character of the pattern is one byte, and the classes hold the same ASCII
// characters. (\u0141 is the byte 0x41 in the bytes reading.)
bool alike_on_ascii(const std::vector<Token>& bytes,
                    const std::vector<Token>& utf8) {
  if (bytes.size() != utf8.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const Token& a = bytes[i];
    const Token& b = utf8[i];
    if (a.kind != b.kind) return false;
    if (a.kind == Token::Kind::kChar && a.value != b.value) return false;
    if (a.kind == Token::Kind::kClass) {
      for (uint32_t c = 0; c < 0x80; ++c)
        if (a.set.contains(c) != b.set.contains(c)) return false;
    }
  }
  return true;
}

// Whether the UTF-8 reading of a pattern matches exactly as the bytes
// reading on any UTF-8 text, so that no file needs to be looked at first:
// the readings are alike on ASCII, nothing in the pattern can match a byte
// past ASCII in the one or a character past ASCII in the other (no ".", no
// complement, no character or class member past ASCII, no case folding
// that reaches past ASCII, no whole-word boundaries of Unicode's), and
// every alternative of the whole begins, after its assertions, with a
// character it must take, so that no match starts or ends inside a
// character.
bool alike_on_utf8(const std::vector<Token>& utf8, bool icase, bool whole_word) {
  if (whole_word) return false;
  int depth = 0;
  bool branch_start = true;  // only assertions so far in this alternative
  for (size_t i = 0; i < utf8.size(); ++i) {
    const Token& t = utf8[i];
    if (depth == 0 && branch_start && t.kind != Token::Kind::kAssertion) {
      const bool takes = t.kind == Token::Kind::kChar || t.kind == Token::Kind::kClass;
      const bool optional = i + 1 < utf8.size() &&
                            utf8[i + 1].kind == Token::Kind::kQuantifier &&
                            utf8[i + 1].min == 0;
      if (!takes || optional) return false;
      branch_start = false;
    }
    if (t.kind == Token::Kind::kOpen) ++depth;
    if (t.kind == Token::Kind::kClose) --depth;
    if (t.kind == Token::Kind::kBar && depth == 0) branch_start = true;
  }
  if (branch_start) return false;  // an alternative of assertions alone
  for (const Token& t : utf8) {
    switch (t.kind) {
      case Token::Kind::kChar:
        if (t.value >= 0x80) return false;
        if (icase && (t.value == 'k' || t.value == 'K' || t.value == 's' ||
                      t.value == 'S'))
          return false;
        break;
      case Token::Kind::kClass:
        // The case-insensitive class of k or s holds a character past ASCII.
        if (t.negated || (!t.set.empty() && t.set.ranges().back().second >= 0x80))
          return false;
        break;
      case Token::Kind::kBackref:
        if (icase) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

// One translation compiled, and, when the pattern has a repeated group,
// compiled again with the callouts that let a match be stopped.
struct Code {
  CodePtr plain;
  CodePtr watched;  // null: the pattern has no callout point
};

// The compiled code of one reading of the pattern.
struct Form {
  bool utf8 = false;
  Code line;
  Code buffer;
  // Serves patterns that are a plain string in place of the PCRE2 code.
  std::optional<LiteralSearch> literal;
  // Otherwise, when set, finds the lines that may hold a match of the
  // buffer form; only those are matched.
  std::unique_ptr<const Prefilter> prefilter;
};

}  // namespace

struct Regex::Impl {
  Form forms[2];  // by TextForm
  size_t groups = 0;
  bool alike_on_ascii = false;
  bool alike_on_utf8 = false;

  const Form& form(TextForm f) const { return forms[f == TextForm::kUtf8]; }

  MatchStatus run(const Form& f, const Code& code, std::string_view subject,
                  size_t pos, Match* m, Watch watch) const;
  MatchStatus find_literal(const Form& f, std::string_view subject, size_t pos,
                           Match* m) const;
  MatchStatus prefiltered(const Form& f, std::string_view buf, size_t pos,
                          Match* m, Watch watch) const;
};

namespace {

Form make_form(const std::vector<Token>& tokens, TextForm form, bool icase,
               bool whole_word) {
  const Translation t = translate_ecmascript(tokens, form, icase, whole_word);
  Form f;
  f.utf8 = form == TextForm::kUtf8;
  const uint32_t base = (icase ? PCRE2_CASELESS : 0) |
                        (t.no_start_optimize ? PCRE2_NO_START_OPTIMIZE : 0) |
                        (f.utf8 ? PCRE2_UTF : 0);
  f.line.plain = compile_pcre2(t.line, base | PCRE2_DOLLAR_ENDONLY);
  f.buffer.plain = compile_pcre2(t.buffer, base | PCRE2_MULTILINE);
  const Translation watched =
      translate_ecmascript(tokens, form, icase, whole_word, true);
  if (watched.line != t.line) {
    f.line.watched = compile_pcre2(watched.line, base | PCRE2_DOLLAR_ENDONLY);
    f.buffer.watched = compile_pcre2(watched.buffer, base | PCRE2_MULTILINE);
  }
  // A line feed in the string never matches in the buffer form, so such a
  // string takes the general path.
  if (t.literal && t.literal_text.find('\n') == std::string::npos &&
      (!icase || !f.utf8 || folds_as_ascii(t.literal_text))) {
    LiteralSearch literal(t.literal_text, icase);
    // A case-insensitive string is found faster by the multi-string
    // library, which needs no byte of a single spelling.
    if (literal.usable() && !(icase && Prefilter::vectorized()))
      f.literal.emplace(std::move(literal));
  }
  if (!f.literal)
    f.prefilter = Prefilter::make(required_literals(tokens, form, icase), icase);
  return f;
}

// The first character boundary at or after `pos` in UTF-8 `text`.
size_t char_boundary(std::string_view text, size_t pos) {
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xc0) == 0x80)
    ++pos;
  return pos;
}

}  // namespace

MatchStatus Regex::Impl::prefiltered(const Form& f, std::string_view buf,
                                     size_t pos, Match* m, Watch watch) const {
  while (pos < buf.size()) {
    const size_t at = f.prefilter->find(buf, pos);
    if (at == Prefilter::npos) return MatchStatus::kNoMatch;
    // The line of the candidate, from `pos` on at most. No match of the
    // buffer form reaches over a line feed, so the line alone is searched,
    // with the text before it as context.
    const size_t nl = buf.substr(pos, at - pos).rfind('\n');
    const size_t start = nl == std::string_view::npos ? pos : pos + nl + 1;
    const void* feed = std::memchr(buf.data() + at, '\n', buf.size() - at);
    const size_t end = feed == nullptr
                           ? buf.size()
                           : static_cast<const char*>(feed) - buf.data();
    const MatchStatus st =
        run(f, f.buffer, buf.substr(0, end), start, m, watch);
    if (st != MatchStatus::kNoMatch) return st;
    pos = end + 1;
  }
  return MatchStatus::kNoMatch;
}

MatchStatus Regex::Impl::find_literal(const Form& f, std::string_view subject,
                                      size_t pos, Match* m) const {
  const size_t at = f.literal->find(subject, pos);
  if (at == LiteralSearch::npos) return MatchStatus::kNoMatch;
  m->groups.assign(1, Match::Span{at, at + f.literal->size()});
  return MatchStatus::kMatch;
}

MatchStatus Regex::Impl::run(const Form& f, const Code& code,
                             std::string_view subject, size_t pos, Match* m,
                             Watch watch) const {
  ThreadState& ts = thread_state();
  pcre2_match_data* md = ts.data(static_cast<uint32_t>(groups + 1));
  static const char kEmpty[1] = {0};
  const auto* s = reinterpret_cast<PCRE2_SPTR>(subject.empty() ? kEmpty
                                                               : subject.data());
  // The caller has checked the text once for the whole file.
  const uint32_t options = f.utf8 ? PCRE2_NO_UTF_CHECK : 0;
  auto match = [&](const pcre2_code* c, pcre2_match_context* context) {
    int rc = pcre2_match(c, s, subject.size(), pos, options, md, context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
      rc = pcre2_match(c, s, subject.size(), pos, options | PCRE2_NO_JIT, md,
                       context);
    return rc;
  };
  // Without a repeated group the match limit alone keeps a match short.
  const bool watched = watch.cancel != nullptr && code.watched != nullptr;
  int rc = match(code.plain.get(),
                 ts.context(nullptr, watched || watch.bounded ? kUnwatchedLimit
                                                              : kMatchLimit));
  if (watched && !watch.bounded && rc == PCRE2_ERROR_MATCHLIMIT) {
    if (watch.cancel->load(std::memory_order_relaxed)) return MatchStatus::kLimit;
    rc = match(code.watched.get(), ts.context(watch.cancel, kMatchLimit));
  }
  if (rc == PCRE2_ERROR_NOMATCH) return MatchStatus::kNoMatch;
  if (rc < 0) return MatchStatus::kLimit;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  m->groups.assign(groups + 1, Match::Span{});
  const size_t set = rc == 0 ? groups + 1 : static_cast<size_t>(rc);
  for (size_t g = 0; g < set && g <= groups; ++g) {
    if (ov[2 * g] == PCRE2_UNSET) continue;
    m->groups[g] = {ov[2 * g], ov[2 * g + 1]};
  }
  return MatchStatus::kMatch;
}

Regex::Regex(std::shared_ptr<const Impl> impl, std::optional<TextForm> form,
             Watch watch)
    : impl_(std::move(impl)), form_(form), watch_(watch) {}

Regex Regex::compile(std::string_view pattern, bool icase, bool whole_word) {
  const std::string source = whole_word
                                 ? "\\b(?:" + std::string(pattern) + ")\\b"
                                 : std::string(pattern);
  check_syntax(source, icase);
  const std::vector<Token> bytes = tokenize(source, TextForm::kBytes, icase);
  const std::vector<Token> utf8 = tokenize(source, TextForm::kUtf8, icase);
  auto impl = std::make_shared<Impl>();
  impl->forms[0] = make_form(bytes, TextForm::kBytes, icase, whole_word);
  impl->forms[1] = make_form(utf8, TextForm::kUtf8, icase, whole_word);
  impl->alike_on_ascii = alike_on_ascii(bytes, utf8);
  impl->alike_on_utf8 =
      impl->alike_on_ascii && alike_on_utf8(utf8, icase, whole_word);
  uint32_t count = 0;
  pcre2_pattern_info(impl->forms[0].line.plain.get(), PCRE2_INFO_CAPTURECOUNT,
                     &count);
  impl->groups = count;
  return Regex(std::move(impl), std::nullopt, Watch{});
}

TextForm Regex::form_of(std::string_view subject) const {
  if (form_) return *form_;
  if (impl_->alike_on_utf8) return TextForm::kBytes;
  switch (text_kind(subject)) {
    case TextKind::kAscii:
      return impl_->alike_on_ascii ? TextForm::kBytes : TextForm::kUtf8;
    case TextKind::kUtf8:
      return TextForm::kUtf8;
    case TextKind::kOther:
      break;
  }
  return TextForm::kBytes;
}

Regex Regex::for_text(std::string_view text) const {
  return Regex(impl_, Regex(impl_, std::nullopt, Watch{}).form_of(text),
               watch_);
}

Regex Regex::in_form(TextForm form) const { return Regex(impl_, form, watch_); }

Regex Regex::with_cancel(const std::atomic<bool>* cancel) const {
  return Regex(impl_, form_, {cancel, watch_.bounded});
}

Regex Regex::bounded() const {
  return Regex(impl_, form_, {watch_.cancel, true});
}

size_t Regex::next_char(std::string_view subject, size_t pos) const {
  if (form_of(subject) == TextForm::kBytes) return pos + 1;
  return char_boundary(subject, pos + 1);
}

MatchStatus Regex::search(std::string_view subject, size_t pos,
                          Match* m) const {
  if (pos > subject.size()) return MatchStatus::kNoMatch;
  const Form& f = impl_->form(form_of(subject));
  if (f.utf8) pos = char_boundary(subject, pos);
  if (f.literal) return impl_->find_literal(f, subject, pos, m);
  return impl_->run(f, f.line, subject, pos, m, watch_);
}

MatchStatus Regex::search_lines(std::string_view buf, size_t pos,
                                Match* m) const {
  if (pos > buf.size()) return MatchStatus::kNoMatch;
  const Form& f = impl_->form(form_of(buf));
  if (f.utf8) pos = char_boundary(buf, pos);
  if (f.literal) return impl_->find_literal(f, buf, pos, m);
  if (f.prefilter) return impl_->prefiltered(f, buf, pos, m, watch_);
  const MatchStatus st = impl_->run(f, f.buffer, buf, pos, m, watch_);
  if (st == MatchStatus::kMatch && !buf.empty() && m->start() == buf.size() &&
      buf.back() == '\n')
    return MatchStatus::kNoMatch;
  return st;
}

size_t Regex::group_count() const { return impl_->groups; }

}  // namespace torvane
