/*
 * Turns an encoded symbol name that starts with "@" into readable C++ text. CopyDemangled is the
 * way in: it decides between decoding and a plain copy. DemangleName walks the name left to right,
 * joins its segments with "::" and hands whatever follows a "$" to its token reader, which adds a
 * constructor, destructor or operator name or has DecodeArguments build the parameter list.
 * Whenever decoding is given up, the encoded name itself is the result, so callers get text and no
 * error code.
 */
#include "demangle.h"

#include <cctype>
#include <cstring>
#include <string>

#include "text_copy.h"

namespace {

// The walk gives up (raw result) once it is beyond this position.
constexpr size_t kWalkLimit = 80;
// A "q" further than this from the start marks a name as not decodable.
constexpr size_t kQuoteLimit = 100;
// Work texts stop growing here; anything this long ends up shortened anyway.
constexpr size_t kWorkCap = 1024;

// The cast matters because tolower is undefined for negative values, which a plain char above 7Fh
// can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The size is tested before the append, so a piece is added whole or dropped whole, and the text
// can pass the cap by one piece.
void Append(std::string& s, const std::string& t) {
  if (s.size() < kWorkCap) s += t;
}

// Cuts the text at kDemangledMax characters; out must have room for one more byte, the terminator.
void Emit(const std::string& text, char* out) {
  size_t n = text.size() < kDemangledMax ? text.size() : kDemangledMax;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

struct OperatorToken {
  const char* token;
  const char* text;
};

// Tokens are lower-cased and compared whole, so the order of the entries doesn't matter.
const OperatorToken kOperators[] = {
    {"badd", "operator +"},        {"bdiv", "operator /"},       {"blsh", "operator <<"},
    {"brsh", "operator >>"},       {"bmul", "operator *"},       {"bnew", "operator new"},
    {"bnwa", "operator new[]"},    {"bdla", "operator delete[]"}, {"bdele", "operator delete"},
    {"brdiv", "operator /="},      {"basg", "operator ="},       {"beql", "operator =="},
    {"bneq", "operator !="},       {"bcall", "operator ()"},     {"bcmp", "operator ~()"},
    {"brand", "operator &="},      {"brxor", "operator ^="},     {"bsubs", "operator []"},
    {"bror", "operator |="},
};

// Decodes the argument codes into the text between the parentheses.
// Returns false when a class name runs past the end of the codes.
bool DecodeArguments(const std::string& codes, std::string& args) {
  std::string previous;
  bool first = true, noSeparator = false;
  size_t k = 0, n = codes.size();
  while (k < n) {
    std::string separator = (first || noSeparator) ? "" : ",";
    first = false;
    noSeparator = false;
    std::string qualifier, type, indirection, closing;
    bool functionType = false;
    int repeat = -1;
    // Prefix codes pile up until a type code ends the argument. In "pxc", p gives "*", x gives
    // "const " and c ends it, making "const char*".
    while (k < n) {
      char c = Lower(codes[k]);
      if (c == 'c' || c == 'd' || c == 'i' || c == 'l' || c == 'v') {
        type = c == 'c' ? "char" : c == 'd' ? "double" : c == 'i' ? "int" : c == 'l' ? "long" : "void";
        ++k;
        break;
      }
      if (c == 'u') {
        qualifier += "u";
        ++k;
        continue;
      }
      if (c == 'x') {
        qualifier += "const ";
        ++k;
        continue;
      }
      if (c == 'z') {
        ++k;
        continue;
      }
      if (c == 'p' || c == 'n' || c == 'm') {
        indirection += "*";
        ++k;
        continue;
      }
      if (c == 'r') {
        indirection = "&";
        ++k;
        continue;
      }
      // A class name is preceded by its length in one or two digits: "7Foo@Bar" gives "Foo::Bar".
      if (IsDigit(c)) {
        size_t length = static_cast<size_t>(c - '0');
        ++k;
        if (k < n && IsDigit(codes[k])) {
          length = length * 10 + static_cast<size_t>(codes[k] - '0');
          ++k;
        }
        // k never exceeds n here, so the subtraction can't wrap.
        if (length > n - k) return false;
        for (size_t i = 0; i < length; ++i) {
          if (codes[k + i] == '@') {
            type += "::";
          } else {
            type += codes[k + i];
          }
        }
        k += length;
        break;
      }
      if (c == 'q') {
        ++k;
        size_t end = codes.find('$', k);
        if (end == std::string::npos) end = n;
        type = "(";
        for (size_t i = k; i < end; ++i) {
          if (Lower(codes[i]) == 'v') type = "void(";
        }
        closing = ")";
        k = end;
        functionType = true;
        break;
      }
      if (c == 't' && k + 1 < n && IsDigit(codes[k + 1])) {
        repeat = codes[k + 1] - '0';
        k += 2;
        break;
      }
      // A code this table does not know: the argument ends here.
      ++k;
      break;
    }
    if (repeat >= 0) {
      // The previous text carries its own leading comma unless it was the first argument, so one
      // is added only then: "it1" becomes "int,int".
      std::string again = (!previous.empty() && previous[0] == ',') ? previous : "," + previous;
      for (int i = 0; i < repeat; ++i) Append(args, again);
      continue;
    }
    std::string text = separator + qualifier + type + indirection + closing;
    Append(args, text);
    previous = text;
    // The "$" that ended the function type is read next as an unknown code and yields an empty
    // argument; without this flag it would leave a stray comma.
    if (functionType) noSeparator = true;
  }
  return true;
}

}  // namespace

// For example, "@Foo@Bar$qipc" becomes "Foo::Bar(int,char*)", and "@Foo@$bctr$qi" becomes
// "Foo::Foo(int)".
void DemangleName(const char* name, char* out) {
  const std::string encoded(name);
  const size_t len = encoded.size();

  bool constructor = encoded.find("$bctr") != std::string::npos ||
                     encoded.find("$bdtr") != std::string::npos;
  size_t firstQ = encoded.find('q');
  if (constructor || firstQ != std::string::npos) {
    // A constructor or destructor token without any "q" in the name stays raw; with a "q", only
    // its position decides.
    if (firstQ == std::string::npos ? constructor : firstQ > kQuoteLimit) {
      Emit(encoded, out);
      return;
    }
  }

  std::string output, lastSegment;
  // Skips the leading "@", which CopyDemangled has checked.
  size_t pos = 1;

  // Reads the token after a "$" at pos; false when the result must be raw.
  auto readToken = [&]() -> bool {
    size_t end = encoded.find_first_of("@$", pos);
    if (end == std::string::npos) end = len;
    std::string token = encoded.substr(pos, end - pos);
    for (char& c : token) c = Lower(c);
    // Stops on the delimiter, so a "$" that follows "bctr" or an operator starts the next token in
    // the main loop.
    pos = end;
    if (token == "bctr") {
      Append(output, lastSegment);
      return true;
    }
    if (token == "bdtr") {
      Append(output, "~" + lastSegment);
      return true;
    }
    for (const OperatorToken& op : kOperators) {
      if (token == op.token) {
        Append(output, op.text);
        return true;
      }
    }
    size_t codesAt;
    std::string suffix;
    if (token.compare(0, 1, "q") == 0) {
      // pos has already moved on, so the token's start is worked out back from its end.
      codesAt = end - token.size() + 1;
    } else if (token.compare(0, 2, "xq") == 0) {
      codesAt = end - token.size() + 2;
      suffix = " const";
    } else {
      return true;  // an unknown token adds nothing
    }
    std::string bare = output;
    std::string args;
    // The codes run to the end of the name, not of the token, because they can contain "@" and "$"
    // themselves.
    if (!DecodeArguments(encoded.substr(codesAt), args)) return false;
    std::string full = bare + "(" + args + ")" + suffix;
    // An overlong parameter list is dropped, along with any " const", to keep the function name
    // readable.
    output = full.size() > kDemangledMax ? bare + "()" : full;
    pos = len;
    return true;
  };

  for (;;) {
    // Tested before the end of the name, so any name longer than kWalkLimit comes back raw, even
    // when its arguments were decoded and pos jumped to the end.
    if (pos > kWalkLimit) {
      Emit(encoded, out);
      return;
    }
    if (pos >= len) break;
    char c = encoded[pos];
    if (c == '$') {
      ++pos;
      if (!readToken()) {
        Emit(encoded, out);
        return;
      }
    } else if (c == '@') {
      Append(output, "::");
      ++pos;
      if (pos < len && encoded[pos] == '0') ++pos;
      if (pos < len && encoded[pos] == '$') {
        ++pos;
        if (!readToken()) {
          Emit(encoded, out);
          return;
        }
      }
    } else {
      size_t end = encoded.find_first_of("@$", pos);
      if (end == std::string::npos) end = len;
      lastSegment = encoded.substr(pos, end - pos);
      Append(output, lastSegment);
      pos = end;
    }
  }
  Emit(output.size() > kDemangledMax ? encoded : output, out);
}

// An empty name fails the "@" test and takes the plain copy.
void CopyDemangled(const char* name, bool decode, char* field, size_t size) {
  if (name[0] == '@' && decode) {
    char out[kDemangledMax + 1];
    DemangleName(name, out);
    CopyText(field, size, out);
  } else {
    CopyText(field, size, name);
  }
}
